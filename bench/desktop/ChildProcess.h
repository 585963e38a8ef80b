#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {

// Another program run to its end by a benchmark, its standard output kept and its standard error
// sent to a file. The child finds the moment it was started in its environment (SPAWNED_AT of
// ProcessFigures.h), taken just before it is, so that it can time its own start-up from there.
struct ChildProcess {
    int status = -1;    // the exit code; -1 when it could not be started or did not end normally
    std::string out;    // all it wrote on standard output

    static ChildProcess run(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                            const std::string& errorFile);
};

// The number that follows `label` in `text`; nan when the label is not there.
double numberAfter(const std::string& text, const std::string& label);

}  // namespace bench
