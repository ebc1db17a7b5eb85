// The native core runner: runs a script on the language core alone, for
// profiles (callgrind, perf) and for checking the core without Wine.
//   korvex_core_run script.kvx [arguments...]
// The script is read, tokenised and checked as korvex.exe does it and run by
// the outermost run loop with the core's built-ins only: console output goes
// to standard output, errors are printed there as with /ErrorStdOut, and the
// exit code is the script's. A call of a built-in the core does not serve
// fails as it does in any build without that subsystem. Not shipped.
//
// tools/core_run.sh builds it without sanitizers (Release) and runs it; the
// native build (build/native) has it with ASan and UBSan.
#include <pthread.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/error_report.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_registry.h"
#include "interp/run_loop.h"
#include "interp/script_preparation.h"
#include "platform/host_services.h"
#include "source/directives.h"
#include "source/line_store.h"
#include "source/script_reader.h"
#include "value/scope.h"

using namespace korvex;

namespace {

// korvex.exe reserves a 1 GiB stack: every user-function call runs a nested
// run loop, and the nesting limit must be reached before the stack ends.
constexpr size_t kStackBytes = size_t{1} << 30;

struct Run {
    int argc;
    char** argv;
    int exitCode = 1;
};

int RunScript(int argc, char** argv) {
    Text given = Text::FromUtf8(argv[1]);
    std::u16string full;
    Text path = platform::AbsolutePath(given.view(), full) ? Text(full) : given;
    std::vector<Text> arguments;
    Text raw = given;
    for (int i = 2; i < argc; ++i) {
        arguments.push_back(Text::FromUtf8(argv[i]));
        raw.Append(u' ');
        raw.Append(arguments.back());
    }

    LineStore lines;
    ErrorReporter reporter(lines);
    reporter.SetErrorsToStdout(true);
    reporter.SetScriptPath(path);
    LoadIncludeDirectories(lines);
    ScriptReader reader(lines, reporter);
    RunMode mode = RunMode::ScriptFile;
    TokenCache tokens;
    Interpreter interp(reporter);
    if (!reader.LoadMainScript(path, mode) || !PrepareScript(lines, tokens, interp, reporter)) return 1;

    const BuiltinTable builtins(CoreBuiltinFamilies());
    interp.SetBuiltins(builtins);
    interp.SetTokenCache(&tokens);
    HostFacts& facts = interp.Host();
    facts.SetScriptPath(path);
    facts.compiled = mode != RunMode::SourceFile;
    facts.lines = &lines;
    DefineCommandLineVariables(interp.Vars(), arguments, raw);
    RunState& run = interp.Run();
    run.startFunctions = reader.Directives().startFunctions;
    RunLoop(interp, 1);
    interp.ReleaseScriptValues();
    interp.Tables().TearDown();
    return run.exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvex_core_run script.kvx [arguments...]\n");
        return 2;
    }
    Run run{argc, argv};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackBytes);
    pthread_t thread;
    auto body = [](void* argument) -> void* {
        Run& r = *static_cast<Run*>(argument);
        r.exitCode = RunScript(r.argc, r.argv);
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, body, &run) != 0) {
        std::fprintf(stderr, "korvex_core_run: no thread with a %zu-byte stack\n", kStackBytes);
        return 1;
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return run.exitCode;
}
