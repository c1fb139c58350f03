#include <iostream>
#include <string>
#include <vector>

#include "tools/lessonmaker/pack.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return lessonmaker::runMake(args, std::cout, std::cerr);
}
