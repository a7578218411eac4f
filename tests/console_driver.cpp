// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// Drives a console program at a Windows console, the way Windows itself drives one: it starts
// the program with a console of its own, as a double-click does, types key events into that
// console's input, and reads its screen. No terminal emulator stands between: what is checked
// is the console that users of the .exe meet. A tool of the tests only; never installed.
//
//   console_driver [--settle-ms N] [--deadline-ms N] REPORT PROGRAM KEY...
//
// It waits until the screen shows REPORT (a text file, compared line by line without trailing
// blanks), polling until the deadline. Then it types each KEY (Enter, Ctrl-Z, or one letter or
// digit) as a key-down and key-up pair, and says on standard output what the program did:
//   after KEY: waiting                  still running when watched for the settle time
//   after KEY: ended with status N      (after the last key it may take up to the deadline)
// and then the screen, each line after a "|". Once the program has ended it types no more.
// Exit status: 0 when it drove the program so; 1, with one line saying why, when it could not
// start the program, the screen did not show the report, or the program outlived the deadline;
// 2 for a wrong command line. The program never outlives the driver: it runs in a job object
// that ends it when the driver's handle to the job closes, however the driver ends.

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The driver's own standard output, kept before it attaches to the program's console, which
// would give it that console's handles in its place.
HANDLE driverOutput = INVALID_HANDLE_VALUE;

void say(const std::string &line)
{
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(driverOutput, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The text in ASCII, with a ? for each character that is not printable ASCII.
std::string asciiOf(const std::wstring &text)
{
    std::string ascii;
    for (const wchar_t c : text) {
        ascii += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return ascii;
}

std::string withoutTrailingBlanks(std::string line)
{
    line.erase(line.find_last_not_of(" \r") + 1);
    return line;
}

std::vector<std::string> withoutTrailingBlankLines(std::vector<std::string> lines)
{
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

// Owns one handle, and closes it when it goes.
struct Handle {
    HANDLE value = nullptr;
    Handle() = default;
    explicit Handle(HANDLE h) : value(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    Handle(Handle &&other) noexcept : value(std::exchange(other.value, nullptr)) {}
    Handle &operator=(Handle &&other) noexcept
    {
        std::swap(value, other.value);
        return *this;
    }
    ~Handle()
    {
        if (value != nullptr) {
            CloseHandle(value);
        }
    }
};

struct Key {
    std::wstring name;
    WORD virtualKey;
    wchar_t character;
    DWORD controlKeys;
};

std::optional<Key> keyNamed(const std::wstring &name)
{
    if (name == L"Enter") {
        return Key{name, VK_RETURN, L'\r', 0};
    }
    if (name == L"Ctrl-Z") {
        return Key{name, 'Z', 0x1A, LEFT_CTRL_PRESSED};
    }
    if (name.size() == 1 && (std::iswalpha(name[0]) != 0 || std::iswdigit(name[0]) != 0)) {
        return Key{name, std::towupper(name[0]), name[0], 0};
    }
    return std::nullopt;
}

bool typeKey(HANDLE input, const Key &key)
{
    INPUT_RECORD records[2] = {};
    for (int n = 0; n < 2; ++n) {
        KEY_EVENT_RECORD &event = records[n].Event.KeyEvent;
        records[n].EventType = KEY_EVENT;
        event.bKeyDown = n == 0 ? TRUE : FALSE;
        event.wRepeatCount = 1;
        event.wVirtualKeyCode = key.virtualKey;
        event.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyW(key.virtualKey, MAPVK_VK_TO_VSC));
        event.uChar.UnicodeChar = key.character;
        event.dwControlKeyState = key.controlKeys;
    }
    DWORD written = 0;
    return WriteConsoleInputW(input, records, 2, &written) != FALSE && written == 2;
}

// The lines of the screen down to the cursor's, without trailing blanks, and without the blank
// lines below the last that holds anything.
std::vector<std::string> screenOf(HANDLE output)
{
    std::vector<std::string> lines;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output, &info) == FALSE) {
        return lines;
    }
    std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(output, row.data(), static_cast<DWORD>(row.size()), COORD{0, y},
                                    &read);
        lines.push_back(withoutTrailingBlanks(asciiOf(row.substr(0, read))));
    }
    return withoutTrailingBlankLines(lines);
}

void sayScreen(const std::vector<std::string> &lines)
{
    say("screen:");
    for (const std::string &line : lines) {
        say("|" + line);
    }
}

std::optional<std::vector<std::string>> linesOf(const std::filesystem::path &file)
{
    std::ifstream in(file);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(withoutTrailingBlanks(line));
    }
    return withoutTrailingBlankLines(lines);
}

std::string exitStatusOf(HANDLE process)
{
    DWORD status = 0;
    GetExitCodeProcess(process, &status);
    return std::to_string(status);
}

std::string lastError() { return "error " + std::to_string(GetLastError()); }

struct Deadline {
    ULONGLONG end = 0;
    Deadline() = default;
    explicit Deadline(DWORD ms) : end(GetTickCount64() + ms) {}
    DWORD left() const
    {
        const ULONGLONG now = GetTickCount64();
        return now >= end ? 0 : static_cast<DWORD>(end - now);
    }
};

void sayUsage()
{
    say("usage: console_driver [--settle-ms N] [--deadline-ms N] REPORT PROGRAM KEY...");
}

struct Options {
    DWORD settleMs = 500;
    DWORD deadlineMs = 20000;
    std::vector<std::string> report;
    std::wstring program;
    std::vector<Key> keys;
};

// The options of the command line, or none once it has said what is wrong with it.
std::optional<Options> optionsOf(std::vector<std::wstring> args)
{
    Options options;
    while (args.size() >= 2 && (args[0] == L"--settle-ms" || args[0] == L"--deadline-ms")) {
        const DWORD ms = std::wcstoul(args[1].c_str(), nullptr, 10);
        (args[0] == L"--settle-ms" ? options.settleMs : options.deadlineMs) = ms;
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 3) {
        sayUsage();
        return std::nullopt;
    }
    auto report = linesOf(args[0]);
    if (!report) {
        say("console_driver: cannot read the report " + asciiOf(args[0]));
        return std::nullopt;
    }
    options.report = std::move(*report);
    options.program = args[1];
    for (auto name = args.begin() + 2; name != args.end(); ++name) {
        const auto key = keyNamed(*name);
        if (!key) {
            say("console_driver: no such key: " + asciiOf(*name));
            sayUsage();
            return std::nullopt;
        }
        options.keys.push_back(*key);
    }
    return options;
}

enum class Polled { done, programEnded, deadlinePassed };

// One run of the program at a console of its own: started, its console reached, its report
// awaited on the screen, and its keys typed. A step that fails gives the reason why.
class ConsoleSession {
  public:
    explicit ConsoleSession(Options given) : options(std::move(given)) {}

    int run()
    {
        if (!makeJob() || !startInJob()) {
            return 1;
        }
        std::optional<std::string> failure = reachConsole();
        if (!failure) {
            failure = awaitReport();
        }
        if (!failure) {
            failure = typeKeys();
        }
        TerminateProcess(process.value, 1); // should it still run, whatever the way out
        if (failure) {
            say("console_driver: " + *failure);
            return 1;
        }
        return 0;
    }

  private:
    Options options;
    Handle job;
    Handle process;
    Handle thread;
    DWORD processId = 0;
    Handle input;
    Handle screen;
    Deadline deadline;

    bool endsWithin(DWORD ms) const
    {
        return WaitForSingleObject(process.value, ms) == WAIT_OBJECT_0;
    }

    // Asks done() every 20 ms until it holds, the program ends, or the deadline passes.
    template <typename Done> Polled pollUntil(const Done &done) const
    {
        while (!done()) {
            if (endsWithin(0)) {
                return Polled::programEnded;
            }
            if (deadline.left() == 0) {
                return Polled::deadlinePassed;
            }
            Sleep(20);
        }
        return Polled::done;
    }

    // The job ends the program whenever the driver's handle to it closes, on every way out.
    // What the program starts breaks away from it, the host of its console among them: ending
    // a console's host along with a job crashes Wine's wineserver, and the driver still reads
    // that console once the program has ended.
    bool makeJob()
    {
        job = Handle(CreateJobObjectW(nullptr, nullptr));
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
        if (job.value == nullptr ||
            SetInformationJobObject(job.value, JobObjectExtendedLimitInformation, &limits,
                                    sizeof limits) == FALSE) {
            say("console_driver: cannot make a job object to hold the program: " + lastError());
            return false;
        }
        return true;
    }

    // As a double-click does: a new console, whose input and screen are the program's
    // standard streams, and none of the driver's handles. It is let run once it is in the job.
    bool startInJob()
    {
        std::wstring commandLine = L"\"" + options.program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (CreateProcessW(options.program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                           CREATE_NEW_CONSOLE | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                           &started) == FALSE) {
            say("console_driver: cannot start " + asciiOf(options.program) + ": " + lastError());
            return false;
        }
        process = Handle(started.hProcess);
        thread = Handle(started.hThread);
        processId = started.dwProcessId;
        if (AssignProcessToJobObject(job.value, process.value) == FALSE) {
            TerminateProcess(process.value, 1);
            say("console_driver: cannot put the program in its job object: " + lastError());
            return false;
        }
        ResumeThread(thread.value);
        deadline = Deadline(options.deadlineMs);
        return true;
    }

    // The console is made as the program starts: attach to it once it is there.
    std::optional<std::string> reachConsole()
    {
        FreeConsole();
        const Polled polled = pollUntil([&] { return AttachConsole(processId) != FALSE; });
        if (polled == Polled::programEnded) {
            return "the program ended with status " + exitStatusOf(process.value) +
                   " before its console could be reached";
        }
        if (polled == Polled::deadlinePassed) {
            return "cannot reach the program's console: " + lastError();
        }
        input = Handle(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
        screen = Handle(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
        if (input.value == nullptr || screen.value == nullptr) {
            return "cannot open the console's input and screen: " + lastError();
        }
        return std::nullopt;
    }

    std::optional<std::string> awaitReport()
    {
        const Polled polled = pollUntil([&] { return screenOf(screen.value) == options.report; });
        if (polled == Polled::done) {
            say("screen shows the report");
            return std::nullopt;
        }
        sayScreen(screenOf(screen.value));
        if (polled == Polled::programEnded) {
            return "the program ended with status " + exitStatusOf(process.value) +
                   " before the screen showed the report";
        }
        return "the screen did not show the report within " +
               std::to_string(options.deadlineMs / 1000) + " s";
    }

    // Each key but the last is given the settle time; the last, what is left of the deadline.
    std::optional<std::string> typeKeys()
    {
        for (size_t n = 0; n < options.keys.size(); ++n) {
            const Key &key = options.keys[n];
            if (!typeKey(input.value, key)) {
                return "cannot type " + asciiOf(key.name) + ": " + lastError();
            }
            const bool last = n + 1 == options.keys.size();
            if (endsWithin(last ? deadline.left() : options.settleMs)) {
                say("after " + asciiOf(key.name) + ": ended with status " +
                    exitStatusOf(process.value));
                break;
            }
            if (last) {
                sayScreen(screenOf(screen.value));
                return "still running " + std::to_string(options.deadlineMs / 1000) +
                       " s after it started, after the last key";
            }
            say("after " + asciiOf(key.name) + ": waiting");
        }
        sayScreen(screenOf(screen.value));
        return std::nullopt;
    }
};

} // namespace

int wmain(int argc, wchar_t **argv)
{
    driverOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    auto options = optionsOf(std::vector<std::wstring>(argv + 1, argv + argc));
    if (!options) {
        return 2;
    }
    ConsoleSession session(std::move(*options));
    return session.run();
}
