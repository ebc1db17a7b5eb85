// A fixture that runs whole scripts the way the host does: the lines are
// tokenised, checked by VerifyBlocks and BuildFunctionTable, and run by the
// outermost RunLoop with a host whose clock and queue the test controls.
//
// ADLIBREGISTER(name, period) stands in for the real built-in: it appends an
// entry to the adlib list, due one period from now.
#pragma once

#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "interp/blocks.h"
#include "interp/functions.h"
#include "interp/run_loop.h"
#include "tests/unit/interp/interp_fixture.h"

namespace korvex::test {

// A host without a system: its clock moves only when the loop sleeps, and
// each pump may run a test's action instead of reading a message queue.
struct FakeHost : RunLoopHost {
    uint32_t clock = 1000;
    std::vector<size_t> pumpedAtLine;  // the current line at every pump
    std::function<bool(Interpreter&)> onPump;
    uint32_t linesPerTurn = 1;  // the tests follow the turns line by line

    uint32_t LinesPerTurn() override { return linesPerTurn; }

    bool PumpMessages(Interpreter& interp) override {
        pumpedAtLine.push_back(interp.CurrentLine());
        return onPump ? onPump(interp) : true;
    }
    void Sleep(uint32_t milliseconds) override { clock += milliseconds; }
    uint32_t Now() override { return clock; }
};

// Runs `work` on a thread with a stack of `bytes`, for recursion that the
// sanitizers make deeper than the test runner's own stack.
inline void OnBigStack(size_t bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// A script and what it must write, for tables of cases.
struct ScriptCase {
    const char* name;
    std::vector<std::u16string> code;
    std::string output;
};

class ScriptTest : public InterpTest {
protected:
    ScriptTest() { AddStandIns({{u"ADLIBREGISTER", 1, 2, AdlibRegisterBuiltin}}); }

    struct Outcome {
        bool prepared = false;  // VerifyBlocks and BuildFunctionTable passed
        std::string output;     // what ConsoleWrite wrote
        int32_t exitCode = 0;
    };

    // Loads `code`, one entry per line, checks it and runs it from line 1.
    Outcome RunScript(const std::vector<std::u16string>& code) {
        Load(code);
        interp.ReleaseScriptValues();
        interp.Run() = RunState{};
        interp.Run().host = &host;
        interp.Run().exitFunctions = exitFunctions;
        interp.Run().startFunctions = startFunctions;
        for (const auto& [rank, source] : eventSources) interp.Run().AddEventSource(rank, *source);
        Outcome outcome;
        outcome.prepared = VerifyBlocks(cache, interp.Structure(), diagnostics) &&
                           BuildFunctionTable(cache, interp.Functions(), diagnostics);
        if (!outcome.prepared) return outcome;
        testing::internal::CaptureStdout();
        RunLoop(interp, 1);
        outcome.output = testing::internal::GetCapturedStdout();
        outcome.exitCode = interp.Run().exitCode;
        return outcome;
    }

    // The output of a script that must run without an error.
    std::string Output(const std::vector<std::u16string>& code) {
        Outcome outcome = RunScript(code);
        EXPECT_TRUE(outcome.prepared && errors.empty()) << ErrorText();
        return outcome.output;
    }

    // The first error as (message id, line); {0, 0} when there was none.
    std::pair<int32_t, int64_t> FirstError() const {
        if (errors.empty()) return {0, 0};
        return {errors.front().id, errorLines.front()};
    }

    FakeHost host;
    std::vector<Text> exitFunctions;
    std::vector<Text> startFunctions;
    std::vector<std::pair<EventRank, EventSource*>> eventSources;  // registered in this order

private:
    static int AdlibRegisterBuiltin(Interpreter& interp, ArgumentList& arguments, Variant&) {
        RunState& run = interp.Run();
        AdlibEntry entry;
        entry.function = Text(arguments[0].ToText());
        entry.period = static_cast<uint32_t>(arguments[1].ToInt32());
        entry.lastRun = run.LoopHost().Now();
        run.adlibs.push_back(entry);
        return 0;
    }
};

}  // namespace korvex::test
