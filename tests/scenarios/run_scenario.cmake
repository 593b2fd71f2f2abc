# Runs one MAXScript scenario through maxhost and compares what it printed with the expected files.
#
#   cmake -DMAXHOST=<maxhost> -DSCENARIO=<dir/NAME.ms> -DPLUGIN_DIR=<dir> -DWORK_DIR=<dir>
#         [-DEMULATOR=<runner;args>] [-DTEST_DATA=<dir>] [-DSOURCE_DIR=<dir>] -P run_scenario.cmake
#
# Each run gets a fresh folder WORK_DIR/NAME (its working directory, also in the environment as
# KORVANE_SCENARIO_TMP) holding a start-up scripts folder that does not exist yet, so the
# plug-ins' first launch happens. maxhost runs as
#   maxhost --plugins PLUGIN_DIR --scripts WORK_DIR/NAME/scripts [args] NAME.ms
# Standard output is compared with NAME.out and standard error with NAME.err (a missing file
# means: expect nothing). Before comparing, CR LF becomes LF, the run folder becomes <TMP>, the
# test data folder <DATA>, the plug-in folder <PLUGINS> and the source folder <SRC> (in POSIX
# and in Windows spelling, also with doubled backslashes as a MAXScript literal prints them),
# and the separators of the rest of such a path become '/'.
#
# Directives, in the comment lines that open the scenario:
#   -- args: --no-vray -i     more maxhost arguments; <TMP>, <DATA>, <SRC> are replaced
#   -- launches: 2            run maxhost that many times on the same folder; in both streams
#                             each launch's output is preceded by a line "=== launch N ==="
#   -- exit: 1                the exit status every launch must give (default 0)
#   -- timeout: 30            seconds each launch may take (default 120): a script that never
#                             ends is stopped and the scenario fails, naming the limit
# NAME.in, when present, is standard input (the listener reads it with -i); otherwise it is empty.
# With KORVANE_UPDATE_EXPECTED=1 in the environment the expected files are rewritten instead.
cmake_minimum_required(VERSION 3.25)

foreach(required MAXHOST SCENARIO PLUGIN_DIR WORK_DIR)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "run_scenario: -D${required}=... is required")
  endif()
endforeach()
if(NOT EXISTS "${SCENARIO}")
  message(FATAL_ERROR "run_scenario: no scenario file ${SCENARIO}")
endif()
if(NOT EXISTS "${MAXHOST}")
  message(FATAL_ERROR "run_scenario: maxhost is not built: ${MAXHOST}")
endif()

get_filename_component(name "${SCENARIO}" NAME_WE)
get_filename_component(scenario_dir "${SCENARIO}" DIRECTORY)
set(expected_out "${scenario_dir}/${name}.out")
set(expected_err "${scenario_dir}/${name}.err")
set(run "${WORK_DIR}/${name}")
file(REMOVE_RECURSE "${run}")
file(MAKE_DIRECTORY "${run}")

# --- directives -----------------------------------------------------------------------------
set(extra_args "")
set(launches 1)
set(expected_exit 0)
set(time_limit 120)
file(STRINGS "${SCENARIO}" header_lines LIMIT_COUNT 20)
foreach(line IN LISTS header_lines)
  if(NOT line MATCHES "^[ \t]*--")
    break()
  endif()
  if(line MATCHES "^[ \t]*--[ \t]*args:(.*)$")
    string(STRIP "${CMAKE_MATCH_1}" text)
    string(REPLACE "<TMP>" "${run}" text "${text}")
    string(REPLACE "<DATA>" "${TEST_DATA}" text "${text}")
    string(REPLACE "<SRC>" "${SOURCE_DIR}" text "${text}")
    separate_arguments(parsed UNIX_COMMAND "${text}")
    list(APPEND extra_args ${parsed})
  elseif(line MATCHES "^[ \t]*--[ \t]*launches:[ \t]*([0-9]+)[ \t\r]*$")
    set(launches ${CMAKE_MATCH_1})
  elseif(line MATCHES "^[ \t]*--[ \t]*exit:[ \t]*([0-9]+)[ \t\r]*$")
    set(expected_exit ${CMAKE_MATCH_1})
  elseif(line MATCHES "^[ \t]*--[ \t]*timeout:[ \t]*([0-9]+)[ \t\r]*$")
    set(time_limit ${CMAKE_MATCH_1})
  endif()
endforeach()
if(launches LESS 1 OR launches GREATER 9)
  message(FATAL_ERROR "run_scenario: ${name}: launches must be 1 to 9, got ${launches}")
endif()

set(stdin_file "${scenario_dir}/${name}.in")
if(NOT EXISTS "${stdin_file}")
  set(stdin_file "${run}/empty.in")
  file(WRITE "${stdin_file}" "")
endif()

set(ENV{KORVANE_SCENARIO_TMP} "${run}")
if(DEFINED TEST_DATA)
  set(ENV{KORVANE_TEST_DATA} "${TEST_DATA}")
endif()

# --- normalisation --------------------------------------------------------------------------
# Appends to `out_list` the spellings a folder may take in the output: as given, as Wine shows a
# POSIX path to a Windows program (Z:\...), and each with doubled backslashes.
function(path_spellings folder out_list)
  file(TO_CMAKE_PATH "${folder}" posix)
  # Drive-letter forms first, so that the bare POSIX form cannot leave "Z:" behind.
  set(forms "")
  if(posix MATCHES "^/")
    list(APPEND forms "Z:${posix}" "z:${posix}")
  endif()
  list(APPEND forms "${posix}")
  set(all "")
  foreach(form IN LISTS forms)
    string(REPLACE "/" "\\" back "${form}")
    string(REPLACE "/" "\\\\" doubled "${form}")
    list(APPEND all "${doubled}" "${back}" "${form}")
  endforeach()
  set(${out_list} "${all}" PARENT_SCOPE)
endfunction()

# Deepest folders first: the run folder lies inside the source folder's build tree.
set(replacements "")
foreach(pair "${run}|<TMP>" "${PLUGIN_DIR}|<PLUGINS>" "${TEST_DATA}|<DATA>" "${SOURCE_DIR}|<SRC>")
  string(FIND "${pair}" "|" bar REVERSE)
  string(SUBSTRING "${pair}" 0 ${bar} folder)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${pair}" ${after} -1 token)
  if(folder STREQUAL "")
    continue()
  endif()
  path_spellings("${folder}" spellings)
  foreach(spelling IN LISTS spellings)
    list(APPEND replacements "${spelling}" "${token}")
  endforeach()
endforeach()

function(normalise var)
  set(text "${${var}}")
  string(REPLACE "\r\n" "\n" text "${text}")
  list(LENGTH replacements count)
  set(i 0)
  while(i LESS count)
    list(GET replacements ${i} from)
    math(EXPR j "${i} + 1")
    list(GET replacements ${j} to)
    string(REPLACE "${from}" "${to}" text "${text}")
    math(EXPR i "${i} + 2")
  endwhile()
  # The rest of a replaced path: one separator, '/', whatever the platform.
  string(REGEX MATCHALL "<(TMP|PLUGINS|DATA|SRC)>[^] \t\n\"';[]*" tails "${text}")
  list(REMOVE_DUPLICATES tails)
  foreach(tail IN LISTS tails)
    string(REPLACE "\\\\" "/" fixed "${tail}")
    string(REPLACE "\\" "/" fixed "${fixed}")
    if(NOT fixed STREQUAL tail)
      string(REPLACE "${tail}" "${fixed}" text "${text}")
    endif()
  endforeach()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# --- run --------------------------------------------------------------------------------------
set(failures "")
foreach(launch RANGE 1 ${launches})
  execute_process(
    COMMAND ${EMULATOR} "${MAXHOST}" --plugins "${PLUGIN_DIR}" --scripts "${run}/scripts" ${extra_args} "${SCENARIO}"
    WORKING_DIRECTORY "${run}"
    INPUT_FILE "${stdin_file}"
    OUTPUT_VARIABLE out_${launch}
    ERROR_VARIABLE err_${launch}
    RESULT_VARIABLE status
    TIMEOUT ${time_limit})
  normalise(out_${launch})
  normalise(err_${launch})
  if(NOT status MATCHES "^[0-9]+$")
    # A launch that ran out of time (or died by a signal) says so instead of a bare status.
    string(APPEND failures "launch ${launch}: ${status} (time limit ${time_limit} seconds)\n")
  elseif(NOT "${status}" STREQUAL "${expected_exit}")
    string(APPEND failures "launch ${launch}: exit status ${status}, expected ${expected_exit}\n")
  endif()
endforeach()

# With several launches each one's output is headed by its number, in both streams.
foreach(kind out err)
  set(all_${kind} "")
  foreach(launch RANGE 1 ${launches})
    if(launches GREATER 1)
      string(APPEND all_${kind} "=== launch ${launch} ===\n")
    endif()
    string(APPEND all_${kind} "${${kind}_${launch}}")
  endforeach()
endforeach()

# --- compare ----------------------------------------------------------------------------------
if("$ENV{KORVANE_UPDATE_EXPECTED}" STREQUAL "1")
  foreach(kind out err)
    if(all_${kind} STREQUAL "")
      file(REMOVE "${expected_${kind}}")
    else()
      file(WRITE "${expected_${kind}}" "${all_${kind}}")
    endif()
  endforeach()
  message(STATUS "${name}: expected files rewritten")
  if(NOT failures STREQUAL "")
    message(WARNING "${name}: ${failures}")
  endif()
  return()
endif()

find_program(DIFF_PROGRAM diff)
set(stream_out "standard output")
set(stream_err "standard error")
foreach(kind out err)
  set(expected "")
  if(EXISTS "${expected_${kind}}")
    file(READ "${expected_${kind}}" expected)
    string(REPLACE "\r\n" "\n" expected "${expected}")
  endif()
  if(NOT expected STREQUAL all_${kind})
    file(WRITE "${run}/expected.${kind}" "${expected}")
    file(WRITE "${run}/actual.${kind}" "${all_${kind}}")
    if(DIFF_PROGRAM)
      execute_process(
        COMMAND "${DIFF_PROGRAM}" -u --label "${name}.${kind} (expected)" --label "${name}.${kind} (actual)"
                "${run}/expected.${kind}" "${run}/actual.${kind}"
        OUTPUT_VARIABLE difference)
    else()
      set(difference "--- expected\n${expected}\n--- actual\n${all_${kind}}\n")
    endif()
    string(APPEND failures "${stream_${kind}} differs from ${name}.${kind}:\n${difference}")
  endif()
endforeach()

if(NOT failures STREQUAL "")
  # Plain message() keeps the diff as it is; FATAL_ERROR would re-wrap it.
  message("${failures}")
  message(FATAL_ERROR "scenario ${name} failed; the run is in ${run} "
    "(KORVANE_UPDATE_EXPECTED=1 rewrites the expected files)")
endif()
message(STATUS "scenario ${name}: passed")
