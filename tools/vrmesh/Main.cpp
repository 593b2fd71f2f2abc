// vrmesh: command-line tool over the mesh file library.
#include <iostream>
#include <string>
#include <vector>

#include "vrmesh/Cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    int status = vrmesh::RunVrmesh(args, std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? status : vrmesh::kExitFailure;
}
