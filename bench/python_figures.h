// The figures of a benchmark's Python counterpart: the .py file beside the
// benchmark's source prints "name milliseconds" lines.
#pragma once

#include <cstdio>
#include <map>
#include <string>

namespace korvex::bench {

// Runs the .py beside `sourceFile` (pass __FILE__) with `arguments` (already
// quoted for the shell); nothing when python3 is missing.
inline std::map<std::string, double> PythonFigures(std::string sourceFile, const std::string& arguments = {}) {
    sourceFile.replace(sourceFile.size() - 3, 3, "py");
    std::map<std::string, double> figures;
    FILE* pipe = popen(("python3 '" + sourceFile + "' " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe) return figures;
    char name[64];
    double ms = 0;
    while (std::fscanf(pipe, "%63s %lf", name, &ms) == 2) figures[name] = ms;
    pclose(pipe);
    return figures;
}

}  // namespace korvex::bench
