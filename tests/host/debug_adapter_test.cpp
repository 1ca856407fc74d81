// dovrin-headless --dap driven as an editor drives it: the program started with pipes on its
// standard input and output, a drive folder with a script, and whole sessions of requests
// (launch, breakpoints, stepping, variables, stepping back, disconnect) with the events and
// the dumps they lead to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/program_run.h"
#include "support/framed_process.h"
#include "support/test_drive.h"

// Each test builds a throwaway drive folder, and all but the last, which lets an editor do the
// talking, speak to the adapter through AdapterSession. Its request() matches answers by sequence
// number and queues whatever else arrives, while event() drains that queue before it reads the
// pipe. start() runs the opening exchange up to the point where the script runs. The tests then
// alternate a request with the event it causes and compare states as plain text. They finish by
// waiting for the process's exit status, and files written or removed at the end are checked after
// that wait.
extern char** environ;

namespace dovrin {
namespace {

using nlohmann::json;
using test::TestDrive;

// A session is used from one thread, and nothing is read from the pipe unless request(), event()
// or a direct receive() asks for it. Events that arrive during a request are therefore not lost:
// they wait in kept_ in order of arrival.
class AdapterSession : public test::FramedProcess {
public:
    AdapterSession()
        : FramedProcess(DOVRIN_HEADLESS_PROGRAM, "--dap", test::ErrorOutput::Dropped, 10000) {}

    // Sends a request; its sequence number.
    int64_t send(const std::string& command, const json& arguments = json::object()) {
        sendFrame(
            {{"seq", ++seq_}, {"type", "request"}, {"command", command}, {"arguments", arguments}});
        return seq_;
    }
    // The response to the request, the events before it kept for event().
    json request(const std::string& command, const json& arguments = json::object()) {
        // The number that send() returns is the only link between a question and its answer, since
        // events may arrive in between.
        const int64_t seq = send(command, arguments);
        for (;;) {
            json message = receive();
            // A null message means that nothing more could be had from the adapter. It is handed
            // to the caller, as looping on would wait for an answer that is not coming.
            if (message.is_null()) {
                return nullptr;
            }
            if (message["type"] == "response" && message["request_seq"] == seq) {
                return message;
            }
            // Anything that is not this answer is kept, including a response to another request.
            // event() later drops such a response because its type does not match.
            kept_.push_back(std::move(message));
        }
    }
    // The next event of that name, passing over others.
    json event(const std::string& name) {
        // Messages passed over here are gone for good, so a test must ask for events in the order
        // they are sent. Asking for "terminated" first, for example, discards an "exited" that
        // came before it.
        for (;;) {
            json message;
            // Kept messages are older than anything still in the pipe, so they go first. Reading
            // the pipe first could return a later "stopped" in place of the one already received.
            if (!kept_.empty()) {
                message = std::move(kept_.front());
                kept_.pop_front();
            } else {
                message = receive();
            }
            // Null ends the search as well, which is why callers test is_null() when only the
            // arrival of the event matters.
            if (message.is_null() || (message["type"] == "event" && message["event"] == name)) {
                return message;
            }
        }
    }

    // initialize, launch, the breakpoints of desk/BOOT.BAS and the exception filters, and
    // configurationDone: the run starts.
    void start(const TestDrive& drive, const std::vector<json>& lines,
               const json& launchExtra = json::object(), bool faults = false) {
        // The function returns void because the ASSERT_ macros need it. The order of the steps is
        // that of the protocol: breakpoints and filters go in after "initialized" and before
        // configurationDone, so the script cannot run past a line before its breakpoint is set.
        ASSERT_TRUE(request("initialize", {{"adapterID", "dovrin"}})["success"]);
        json launch = {{"drive", drive.root().string()}};
        // Keys in launchExtra are merged over the basic launch, so a test can add "args" or
        // "stopOnEntry" and would replace "drive" if it gave that key.
        launch.update(launchExtra);
        const json launched = request("launch", launch);
        ASSERT_TRUE(launched["success"]) << launched.dump();
        ASSERT_FALSE(event("initialized").is_null());
        // Starting from an explicit array makes an empty list of lines go out as [] and not as
        // null.
        json breakpoints = json::array();
        for (const json& line : lines) {
            breakpoints.push_back(line);
        }
        const json set =
            request("setBreakpoints",
                    {{"source", {{"path", (drive.root() / "desk" / "BOOT.BAS").string()}}},
                     {"breakpoints", breakpoints}});
        ASSERT_TRUE(set["success"]) << set.dump();
        if (faults) {
            ASSERT_TRUE(request("setExceptionBreakpoints", {{"filters", {"faults"}}})["success"]);
        }
        ASSERT_TRUE(request("configurationDone")["success"]);
    }

    // The stopped script's line, its integers and the shell's values, as one text.
    std::string stateOfSlot(int slot) {
        // This asks for the trace and the variables of a script that is standing still. On a
        // running script the separate answers could belong to different moments.
        const json trace = request("stackTrace", {{"threadId", slot}});
        std::string state = "line " + trace["body"]["stackFrames"][0]["line"].dump();
        // The references are computed from the slot: slot 1 reads 11, 12 and 100. Reference 11 is
        // also the one the tests pass to setVariable to change n%. The fixed order of the three
        // makes two texts comparable with ==.
        for (int reference : {slot * 10 + 1, slot * 10 + 2, 100}) {
            const json answer = request("variables", {{"variablesReference", reference}});
            for (const json& variable : answer["body"]["variables"]) {
                state += " " + variable["name"].get<std::string>() + "=" +
                         variable["value"].get<std::string>();
            }
        }
        return state;
    }
    // The value of a variable of slot 1.
    std::string evaluate(const std::string& expression) {
        const json answer = request("evaluate", {{"expression", expression}, {"frameId", 1}});
        // A refused expression gives "?", which no expected value equals, so the comparison in the
        // test fails with a readable message.
        return answer["success"] == true ? answer["body"]["result"].get<std::string>() : "?";
    }

private:
    // Raised before use, so the first request carries 1.
    int64_t seq_ = 0;
    std::deque<json> kept_;
};

// Counts n% from 0 to 20 in a loop; line 5 adds one.
const std::vector<std::string> kCounter = {"' Vyro_file counts to twenty",
                                           "dim n%",
                                           "let n% = 0",
                                           "again",
                                           "let n% inc 1",
                                           "if n% < 20",
                                           "goto again",
                                           "end_if",
                                           "beep"};

// Opens a window and draws a dotted line in it, a dot a pass (line 6).
const std::vector<std::string> kDots = {
    "' Vyro_file draws dots", "newwin 2 10 10 pad", "dim x%",     "let x% = 0", "again",
    "pset x% 5 12",           "let x% inc 1",       "if x% < 50", "goto again", "end_if"};

TEST(DebugAdapter, ConditionsAndHitCountsStopOnTheRightPass) {
    struct Case {
        std::string condition;
        std::string hits;
        std::string stopsWith;  // n% at the stop before line 5 runs
    };
    // Stops come before the line runs, so the value is the one from the previous pass. With ">2"
    // and "n% >= 4" the hits are counted at 4, 5 and 6, and the third is the first above two. With
    // "%5" the fifth arrival finds n% at 4.
    const std::vector<Case> cases = {
        {"n% > 10", "", "11"},  {"n% = 7", "", "7"},
        {"", "3", "2"},          // the third time line 5 is reached
        {"n% >= 4", ">2", "6"},  // hits are counted only while the condition holds
        {"n% < 0", "", "none"},  // never holds: the run ends
        {"", "%5", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition + " / " + c.hits);
        TestDrive drive;
        drive.writeBootScript(kCounter);
        AdapterSession session;
        json breakpoint = {{"line", 5}};
        // An empty string in the table means that the field is left out of the request, not that
        // it is sent empty.
        if (!c.condition.empty()) {
            breakpoint["condition"] = c.condition;
        }
        if (!c.hits.empty()) {
            breakpoint["hitCondition"] = c.hits;
        }
        session.start(drive, {breakpoint}, {{"args", {"--max-time", "30"}}});
        if (c.stopsWith == "none") {
            // Had the breakpoint stopped the script, the run would not end and no "terminated"
            // would come.
            EXPECT_FALSE(session.event("terminated").is_null());
        } else {
            const json stopped = session.event("stopped");
            EXPECT_EQ(stopped["body"]["reason"], "breakpoint");
            EXPECT_EQ(stopped["body"]["threadId"], 1);
            EXPECT_EQ(session.evaluate("n%"), c.stopsWith);
        }
        session.request("disconnect");
        EXPECT_EQ(session.exitStatus(), 0);
    }
}

TEST(DebugAdapter, PauseStopsARunningScriptAndTheClockStandsStill) {
    TestDrive drive;
    drive.writeBootScript(
        {"' Vyro_file runs for ever", "dim n%", "again", "let n% inc 1", "goto again"});
    AdapterSession session;
    session.start(drive, {});
    // Real time is given to the endless loop so that the pause lands in the middle of a running
    // script and not at its start.
    usleep(100000);
    ASSERT_TRUE(session.request("pause", {{"threadId", 1}})["success"]);
    EXPECT_EQ(session.event("stopped")["body"]["reason"], "pause");
    const std::string paused = session.stateOfSlot(1);
    usleep(200000);
    // The text includes the shell's values as well as n%, so equality after a further 200 ms shows
    // that neither the script nor those values moved on during the pause.
    EXPECT_EQ(session.stateOfSlot(1), paused);
    EXPECT_EQ(session.request("threads")["body"]["threads"].size(), 1U);

    // The statements before the pause were not watched: the first step back makes the run
    // again to here, watching them, and then goes back one pass; a step comes back here.
    ASSERT_TRUE(session.request("stepBack", {{"threadId", 1}})["success"]);
    ASSERT_EQ(session.event("stopped")["body"]["reason"], "step");
    const std::string before = session.stateOfSlot(1);
    EXPECT_NE(before, paused);
    ASSERT_TRUE(session.request("next", {{"threadId", 1}})["success"]);
    ASSERT_EQ(session.event("stopped")["body"]["reason"], "step");
    EXPECT_EQ(session.stateOfSlot(1), paused);

    // A variable set here is set again when a step back comes here.
    ASSERT_TRUE(session.request(
        "setVariable", {{"variablesReference", 11}, {"name", "n%"}, {"value", "-5"}})["success"]);
    // The state is taken after the edit, so it holds n% at -5. Stepping back must lead to this
    // text and not to the one from before the edit, and the next step forward must again give the
    // state saved in `after`.
    const std::string changed = session.stateOfSlot(1);
    ASSERT_TRUE(session.request("next", {{"threadId", 1}})["success"]);
    ASSERT_EQ(session.event("stopped")["body"]["reason"], "step");
    const std::string after = session.stateOfSlot(1);
    ASSERT_TRUE(session.request("stepBack", {{"threadId", 1}})["success"]);
    ASSERT_EQ(session.event("stopped")["body"]["reason"], "step");
    EXPECT_EQ(session.stateOfSlot(1), changed);
    EXPECT_EQ(session.evaluate("n%"), "-5");
    ASSERT_TRUE(session.request("next", {{"threadId", 1}})["success"]);
    ASSERT_EQ(session.event("stopped")["body"]["reason"], "step");
    EXPECT_EQ(session.stateOfSlot(1), after);
    session.request("disconnect");
    EXPECT_EQ(session.exitStatus(), 0);
}

TEST(DebugAdapter, BadConditionsAndLinesAreNotVerified) {
    TestDrive drive;
    drive.writeBootScript(kCounter);
    AdapterSession session;
    session.start(drive, {});
    // The file is named here without its folder, while start() gives the full path. The first four
    // entries fail for different reasons: a condition cut short, an integer compared with text, a
    // line number too high, and a hit count that is no number. The last is valid and shows that
    // bad neighbours do not spoil it.
    const json answer =
        session.request("setBreakpoints", {{"source", {{"path", "BOOT.BAS"}}},
                                           {"breakpoints",
                                            {{{"line", 5}, {"condition", "n% >"}},
                                             {{"line", 5}, {"condition", "n% = \"text\""}},
                                             {{"line", 62}},
                                             {{"line", 5}, {"hitCondition", "often"}},
                                             {{"line", 6}, {"condition", "n% <> 3"}}}}});
    const json& breakpoints = answer["body"]["breakpoints"];
    ASSERT_EQ(breakpoints.size(), 5U);
    // The answer lists the breakpoints in the order they were sent, and the indexes rely on that.
    // Each refused one must carry a message.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(breakpoints[i]["verified"]) << i;
        EXPECT_TRUE(breakpoints[i].contains("message")) << i;
    }
    EXPECT_TRUE(breakpoints[4]["verified"]);
    session.request("disconnect");
    EXPECT_EQ(session.exitStatus(), 0);
}

TEST(DebugAdapter, AtMostTwoHundredFiftySixBreakpointsAreKept) {
    TestDrive drive;
    drive.writeBootScript(kCounter);
    AdapterSession session;
    json many = json::array();
    for (int i = 0; i < 300; ++i) {
        many.push_back({{"line", 1 + i % 61}});
    }
    session.start(drive, {});
    const json answer = session.request(
        "setBreakpoints", {{"source", {{"path", "OTHER.BAS"}}}, {"breakpoints", many}});
    int verified = 0;
    for (const json& breakpoint : answer["body"]["breakpoints"]) {
        verified += breakpoint["verified"] == true ? 1 : 0;
    }
    // Of the 300 asked for, 44 are left over, and they come back unverified without making the
    // request fail.
    EXPECT_EQ(verified, 256);
    session.request("disconnect");
    EXPECT_EQ(session.exitStatus(), 0);
}

TEST(DebugAdapter, NextStepsOneLineAndSetVariableChangesTheOutcome) {
    TestDrive drive;
    drive.writeBootScript(kCounter);
    test::TempFolder scratch;
    const std::string state = (scratch.path() / "state.json").string();
    AdapterSession session;
    session.start(drive, {json{{"line", 5}, {"condition", "n% = 3"}}},
                  {{"args", {"--max-time", "30", "--state", state}}});
    ASSERT_EQ(session.event("stopped")["body"]["reason"], "breakpoint");
    // The prefix of 12 characters includes the space after the value, so "n%=3 " cannot be matched
    // by a value such as 30.
    EXPECT_EQ(session.stateOfSlot(1).substr(0, 12), "line 5 n%=3 ");

    ASSERT_TRUE(session.request("next", {{"threadId", 1}})["success"]);
    EXPECT_EQ(session.event("stopped")["body"]["reason"], "step");
    EXPECT_EQ(session.stateOfSlot(1).substr(0, 12), "line 6 n%=4 ");

    // Out of range, of the wrong form, or no variable: refused, nothing changed.
    for (const char* bad : {"40000", "-32769", "x", ""}) {
        EXPECT_FALSE(session.request(
            "setVariable", {{"variablesReference", 11}, {"name", "n%"}, {"value", bad}})["success"])
            << bad;
    }
    EXPECT_FALSE(session.request(
        "setVariable", {{"variablesReference", 11}, {"name", "m%"}, {"value", "1"}})["success"]);
    // Read back after all five refusals, to show that none of them left a partial change.
    EXPECT_EQ(session.evaluate("n%"), "4");
    const json set = session.request(
        "setVariable", {{"variablesReference", 11}, {"name", "n%"}, {"value", "-300"}});
    ASSERT_TRUE(set["success"]) << set.dump();
    EXPECT_EQ(set["body"]["value"], "-300");

    // The loop runs on from -300 up to 20 instead of stopping at 20 from 4.
    session.request("setBreakpoints", {{"source", {{"path", "BOOT.BAS"}}}, {"breakpoints", {}}});
    ASSERT_TRUE(session.request("continue", {{"threadId", 1}})["success"]);
    // "exited" is asked for before "terminated", as event() would otherwise throw it away.
    EXPECT_EQ(session.event("exited")["body"]["exitCode"], 0);
    session.event("terminated");
    session.request("disconnect");
    // Waiting for the process to end comes before reading state.json, so the dump is complete when
    // it is parsed.
    EXPECT_EQ(session.exitStatus(), 0);
    const json dumped = json::parse(scratch.readFile("state.json"));
    EXPECT_EQ(dumped["scripts"][0]["intVars"]["n%"], 20);
    EXPECT_EQ(dumped["tones"].size(), 1U);
    // The passes show the longer loop: about three passes for each of the 320 rounds.
    EXPECT_GT(dumped["passes"].get<int>(), 900);
}

TEST(DebugAdapter, StepsBackToTheSameStatesByteForByte) {
    TestDrive drive;
    drive.writeBootScript(kDots);
    AdapterSession session;
    session.start(drive, {json{{"line", 6}, {"condition", "x% = 10"}}});
    ASSERT_EQ(session.event("stopped")["body"]["reason"], "breakpoint");
    // Entry 0 is the state at the breakpoint, and entry i is the state after i steps. The later
    // loops walk this list backwards and forwards by index.
    std::vector<std::string> forward = {session.stateOfSlot(1)};
    const std::vector<std::string> tmpAtTheBreakpoint = drive.tmpFiles();
    ASSERT_FALSE(tmpAtTheBreakpoint.empty());  // the window's backing files
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(session.request("next", {{"threadId", 1}})["success"]);
        ASSERT_EQ(session.event("stopped")["body"]["reason"], "step");
        forward.push_back(session.stateOfSlot(1));
    }
    // Three different lines, and the dot of the pass drawn: every state differs.
    EXPECT_NE(forward[0], forward[1]);
    EXPECT_NE(forward[1], forward[2]);
    EXPECT_NE(forward[2], forward[3]);
    // The run stands at entry 3 here, so the first step back must give entry 2 and the third entry
    // 0.
    for (int i = 2; i >= 0; --i) {
        const json back = session.request("stepBack", {{"threadId", 1}});
        ASSERT_TRUE(back["success"]) << back.dump();
        ASSERT_EQ(session.event("stopped")["body"]["reason"], "step");
        EXPECT_EQ(session.stateOfSlot(1), forward[static_cast<std::size_t>(i)]) << i;
    }
    // Going forward again after stepping back must retrace the recorded states and not start a
    // different course.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(session.request("next", {{"threadId", 1}})["success"]);
        ASSERT_EQ(session.event("stopped")["body"]["reason"], "step");
        EXPECT_EQ(session.stateOfSlot(1), forward[static_cast<std::size_t>(i)]) << i;
    }
    // Back to the breakpoint, then on to its next stop and back again.
    ASSERT_TRUE(session.request("reverseContinue", {{"threadId", 1}})["success"]);
    ASSERT_EQ(session.event("stopped")["body"]["reason"], "breakpoint");
    EXPECT_EQ(session.stateOfSlot(1), forward[0]);
    EXPECT_EQ(drive.tmpFiles(), tmpAtTheBreakpoint);  // made again on the drive put back
    session.request("disconnect");
    EXPECT_EQ(session.exitStatus(), 0);
}

TEST(DebugAdapter, StopsOnAScriptFaultAndDisconnectEmptiesTmp) {
    TestDrive drive;
    drive.writeBootScript(
        {"' Vyro_file a fault in a window", "newwin 2 10 10 pad", "let n% = 1", "dim n%"});
    AdapterSession session;
    // The last argument turns on the "faults" filter, which is what this test relies on to get a
    // stop with the reason "exception".
    session.start(drive, {}, json::object(), true);
    const json stopped = session.event("stopped");
    EXPECT_EQ(stopped["body"]["reason"], "exception");
    EXPECT_NE(stopped["body"]["text"].get<std::string>().find("variable not dimmed"),
              std::string::npos);
    const json trace = session.request("stackTrace", {{"threadId", 1}});
    // The reported line is the one that failed, not the one after it, and the script can still be
    // inspected there.
    EXPECT_EQ(trace["body"]["stackFrames"][0]["line"], 3);
    const json threads = session.request("threads");
    ASSERT_EQ(threads["body"]["threads"].size(), 1U);
    EXPECT_EQ(threads["body"]["threads"][0]["name"], "BOOT.BAS");
    EXPECT_FALSE(drive.tmpFiles().empty());
    session.request("disconnect");
    // The exit is awaited before the folder is looked at, since the clean-up may still be going on
    // when the disconnect is answered.
    EXPECT_EQ(session.exitStatus(), 0);
    EXPECT_TRUE(drive.tmpFiles().empty());
}

TEST(DebugAdapter, AStopSignalWhileStoppedEndsTheRunInOrder) {
    TestDrive drive;
    drive.writeBootScript(kDots);
    AdapterSession session;
    session.start(drive, {json{{"line", 7}}});
    ASSERT_EQ(session.event("stopped")["body"]["reason"], "breakpoint");
    ASSERT_FALSE(drive.tmpFiles().empty());
    session.signal(SIGTERM);
    // With SIGTERM being 15, both the event and the process status give 143, the shell's
    // convention for an end by signal. No disconnect is sent, so the signal alone has to end the
    // session and empty the folder.
    EXPECT_EQ(session.event("exited")["body"]["exitCode"], 128 + SIGTERM);
    EXPECT_EQ(session.exitStatus(), 128 + SIGTERM);
    EXPECT_TRUE(drive.tmpFiles().empty());
}

TEST(DebugAdapter, MalformedRequestsAreAnsweredAndTheSessionGoesOn) {
    TestDrive drive;
    drive.writeBootScript(kCounter);
    AdapterSession session;
    session.start(drive, {json{{"line", 5}}}, {{"stopOnEntry", true}});
    EXPECT_EQ(session.event("stopped")["body"]["reason"], "entry");
    const auto framed = [](const std::string& body) {
        return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    // In order: a body that is not JSON, JSON that is not an object, a length that is no number, a
    // header without a length, a request without a command, and arrays nested 70 deep. The lengths
    // made by `framed` are right, so those bodies fail on their content alone.
    const std::vector<std::string> bad = {
        framed("hello"),
        framed("[]"),
        "Content-Length: x\r\n\r\n",
        "Content-Type: text\r\n\r\n",
        framed(R"({"type":"request","seq":3})"),
        framed(std::string(70, '[') + std::string(70, ']')),
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        session.sendRaw(text);
        // receive() is used directly because these messages were not numbered by send(), so
        // request() would have no sequence number to match.
        const json answer = session.receive();
        ASSERT_FALSE(answer.is_null());
        EXPECT_EQ(answer["type"], "response");
        EXPECT_EQ(answer["success"], false);
    }
    // These three are well formed and fail later: an unknown command, a reference of the wrong
    // type, and a variable the script does not have.
    EXPECT_FALSE(session.request("fly")["success"]);
    EXPECT_FALSE(session.request("variables", {{"variablesReference", "eleven"}})["success"]);
    EXPECT_FALSE(session.request("evaluate", {{"expression", "q%"}, {"frameId", 1}})["success"]);
    // Still stopped where it was, and it goes on to the breakpoint.
    EXPECT_EQ(session.request("stackTrace", {{"threadId", 1}})["body"]["stackFrames"][0]["line"],
              1);
    ASSERT_TRUE(session.request("continue", {{"threadId", 1}})["success"]);
    EXPECT_EQ(session.event("stopped")["body"]["reason"], "breakpoint");
    // The breakpoint is met on the first pass, so n% is still 0. The bad input did not let the
    // script run ahead.
    EXPECT_EQ(session.evaluate("n%"), "0");
    session.request("disconnect");
    EXPECT_EQ(session.exitStatus(), 0);
}

TEST(DebugAdapter, WithoutBreakpointsTheRunKeepsItsTimes) {
    TestDrive drive;
    // n% goes 3, 2, 1, 0, which gives three beeps and three sleeps of 0.3, so a shift in timing
    // between the two runs would have several places to show in the dumps.
    drive.writeBootScript({"' Vyro_file beeps and sleeps", "dim n%", "let n% = 3", "again", "beep",
                           "sleep 0.3", "let n% dec 1", "if n% > 0", "goto again", "end_if"});
    test::TempFolder scratch;
    // Both runs get the same options and the same drive and differ only in their output files, so
    // any difference in the dumps comes from running under the adapter.
    const std::vector<std::string> options = {"--max-time", "9"};
    const std::string plainState = (scratch.path() / "plain.json").string();
    std::vector<std::string> plain = {"--drive", drive.root().string(),
                                      "--state", plainState,
                                      "--tones", (scratch.path() / "plain.tones").string()};
    plain.insert(plain.end(), options.begin(), options.end());
    ASSERT_EQ(test::runProgram(scratch, plain).exitStatus, 0);

    AdapterSession session;
    json args = {"--state", (scratch.path() / "dap.json").string(), "--tones",
                 (scratch.path() / "dap.tones").string()};
    for (const std::string& option : options) {
        args.push_back(option);
    }
    session.start(drive, {}, {{"args", args}});
    EXPECT_EQ(session.event("exited")["body"]["exitCode"], 0);
    session.request("disconnect");
    EXPECT_EQ(session.exitStatus(), 0);
    // The files are compared as whole texts, with no tolerance for small differences in time.
    EXPECT_EQ(scratch.readFile("dap.json"), scratch.readFile("plain.json"));
    EXPECT_EQ(scratch.readFile("dap.tones"), scratch.readFile("plain.tones"));
    // Two empty files would also be equal, so this makes sure that there were tones to compare.
    EXPECT_FALSE(scratch.readFile("plain.tones").empty());
}

TEST(DebugAdapter, ABadLaunchIsRefusedWithItsReason) {
    // No boot script is written, as no launch here gets as far as a run. One session takes all
    // four refusals, which shows that a failed launch leaves the adapter ready for another
    // attempt.
    TestDrive drive;
    AdapterSession session;
    session.request("initialize");
    EXPECT_FALSE(session.request("launch", json::object())["success"]);
    const json answer =
        session.request("launch", {{"drive", drive.root().string()}, {"args", {"--frobnicate"}}});
    EXPECT_FALSE(answer["success"]);
    EXPECT_NE(answer["message"].get<std::string>().find("--frobnicate"), std::string::npos);
    EXPECT_FALSE(
        session.request("launch", {{"drive", (drive.root() / "none").string()}})["success"]);
    test::TempFolder scratch;
    scratch.writeFile("bad.timeline", "wait 1\nfly to the moon\n");
    const json timeline =
        session.request("launch", {{"drive", drive.root().string()},
                                   {"timeline", (scratch.path() / "bad.timeline").string()}});
    EXPECT_FALSE(timeline["success"]);
    EXPECT_NE(timeline["message"].get<std::string>().find("bad.timeline:2"), std::string::npos)
        << timeline.dump();
    session.request("disconnect");
    EXPECT_EQ(session.exitStatus(), 0);
}

// Neovim from the system, headless, with the small Lua client of editors/nvim.
TEST(DebugAdapter, NeovimStopsOnABreakpointAndReadsAVariable) {
    // The shell returns zero only if it finds nvim. Without it the test is skipped rather than
    // failed.
    if (std::system("command -v nvim >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "nvim is not installed";
    }
    TestDrive drive;
    drive.writeBootScript(kCounter);
    test::TempFolder scratch;
    // Paths go to the Lua script as environment variables, in single quotes so that spaces survive
    // the shell. The start options keep the user's own configuration out, and `timeout` turns a
    // hang into a non-zero status, which fails the assertion below.
    const std::string command =
        std::string("cd '") + scratch.path().string() + "' && DOVRIN_SOURCE_DIR='" +
        DOVRIN_SOURCE_DIR + "' DOVRIN_HEADLESS='" + DOVRIN_HEADLESS_PROGRAM + "' DOVRIN_DRIVE='" +
        drive.root().string() + "' DOVRIN_RESULT='" + (scratch.path() / "result.txt").string() +
        "' timeout 60 nvim --headless -u NONE -i NONE -n -c 'luafile " + DOVRIN_SOURCE_DIR +
        "/tests/host/nvim_dap_session.lua' </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(scratch.readFile("result.txt"),
              "stopped breakpoint thread 1\nat BOOT.BAS:5\nn% = 7\nadapter exited 0\n");
}

}  // namespace
}  // namespace dovrin
