// Errors: the MAXScript exception kinds and their messages.
#include "maxscript.h"
#include "Values.h"

// Builds the complete text of the script exceptions, kind prefix included, so that catch sites can
// pass what() on unchanged, and turns null names, types and texts into empty strings and a null
// value into undefined.
ArgCountError::ArgCountError(const char* fn, int wanted, int got)
    : MAXScriptException("-- Argument count error: " + std::string(fn ? fn : "") + " wanted " + std::to_string(wanted) +
                         ", got " + std::to_string(got)) {}

ConversionError::ConversionError(Value* value, const char* type)
    : MAXScriptException("-- Unable to convert: " + (value ? maxscript::describe(value) : std::string("undefined")) +
                         " to type: " + std::string(type ? type : "")) {}

TypeError::TypeError(const std::string& text) : MAXScriptException("-- Type error: " + text) {}

RuntimeError::RuntimeError(const std::string& text) : MAXScriptException("-- Runtime error: " + text) {}

void throw_runtime_error(const char* text) { throw RuntimeError(text ? text : ""); }
