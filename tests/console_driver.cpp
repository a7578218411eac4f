// Drives a console program at a Windows console, the way Windows itself drives one: it starts
// the program with a console of its own, as a double-click does, types key events into that
// console's input, and reads its screen. No terminal emulator stands between: what is checked
// is the console that users of the .exe meet. Part of the tests only; never installed.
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

std::string narrow(const std::wstring &text)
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

struct Handle {
    HANDLE value = nullptr;
    Handle() = default;
    explicit Handle(HANDLE h) : value(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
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

bool type(HANDLE input, const Key &key)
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
        lines.push_back(withoutTrailingBlanks(narrow(row.substr(0, read))));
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
    ULONGLONG end;
    explicit Deadline(DWORD ms) : end(GetTickCount64() + ms) {}
    DWORD left() const
    {
        const ULONGLONG now = GetTickCount64();
        return now >= end ? 0 : static_cast<DWORD>(end - now);
    }
};

int usage()
{
    say("usage: console_driver [--settle-ms N] [--deadline-ms N] REPORT PROGRAM KEY...");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    driverOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD settleMs = 500;
    DWORD deadlineMs = 20000;
    std::vector<std::wstring> args(argv + 1, argv + argc);
    while (args.size() >= 2 && (args[0] == L"--settle-ms" || args[0] == L"--deadline-ms")) {
        const DWORD ms = std::wcstoul(args[1].c_str(), nullptr, 10);
        (args[0] == L"--settle-ms" ? settleMs : deadlineMs) = ms;
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 3) {
        return usage();
    }
    const auto report = linesOf(args[0]);
    if (!report) {
        say("console_driver: cannot read the report " + narrow(args[0]));
        return 2;
    }
    const std::wstring program = args[1];
    std::vector<Key> keys;
    for (auto name = args.begin() + 2; name != args.end(); ++name) {
        const auto key = keyNamed(*name);
        if (!key) {
            say("console_driver: no such key: " + narrow(*name));
            return usage();
        }
        keys.push_back(*key);
    }

    // The job ends the program whenever the driver's handle to it closes, on every way out.
    // What the program starts breaks away from it, the host of its console among them: ending
    // a console's host along with a job crashes Wine 8's wineserver, and the driver still
    // reads that console once the program has ended.
    const Handle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    if (job.value == nullptr ||
        SetInformationJobObject(job.value, JobObjectExtendedLimitInformation, &limits,
                                sizeof limits) == FALSE) {
        say("console_driver: cannot make a job object to hold the program: " + lastError());
        return 1;
    }

    // As a double-click does: a new console, whose input and screen are the program's
    // standard streams, and none of the driver's handles.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_NEW_CONSOLE | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                       &started) == FALSE) {
        say("console_driver: cannot start " + narrow(program) + ": " + lastError());
        return 1;
    }
    const Handle process(started.hProcess);
    const Handle thread(started.hThread);
    if (AssignProcessToJobObject(job.value, process.value) == FALSE) {
        TerminateProcess(process.value, 1);
        say("console_driver: cannot put the program in its job object: " + lastError());
        return 1;
    }
    ResumeThread(thread.value);

    const Deadline deadline(deadlineMs);
    const auto ended = [&](DWORD ms) {
        return WaitForSingleObject(process.value, ms) == WAIT_OBJECT_0;
    };
    const auto giveUp = [&](const std::string &why) {
        TerminateProcess(process.value, 1);
        say("console_driver: " + why);
        return 1;
    };

    // The console is made as the program starts: attach to it once it is there.
    FreeConsole();
    while (AttachConsole(started.dwProcessId) == FALSE) {
        if (ended(0)) {
            return giveUp("the program ended with status " + exitStatusOf(process.value) +
                          " before its console could be reached");
        }
        if (deadline.left() == 0) {
            return giveUp("cannot reach the program's console: " + lastError());
        }
        Sleep(20);
    }
    const Handle input(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
    const Handle screen(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
    if (input.value == nullptr || screen.value == nullptr) {
        return giveUp("cannot open the console's input and screen: " + lastError());
    }

    while (screenOf(screen.value) != *report) {
        if (ended(0)) {
            sayScreen(screenOf(screen.value));
            return giveUp("the program ended with status " + exitStatusOf(process.value) +
                          " before the screen showed the report");
        }
        if (deadline.left() == 0) {
            sayScreen(screenOf(screen.value));
            return giveUp("the screen did not show the report within " +
                          std::to_string(deadlineMs / 1000) + " s");
        }
        Sleep(20);
    }
    say("screen shows the report");

    for (size_t n = 0; n < keys.size(); ++n) {
        const Key &key = keys[n];
        if (!type(input.value, key)) {
            return giveUp("cannot type " + narrow(key.name) + ": " + lastError());
        }
        const bool last = n + 1 == keys.size();
        if (ended(last ? deadline.left() : settleMs)) {
            say("after " + narrow(key.name) + ": ended with status " + exitStatusOf(process.value));
            break;
        }
        if (last) {
            sayScreen(screenOf(screen.value));
            return giveUp("still running " + std::to_string(deadlineMs / 1000) +
                          " s after it started, after the last key");
        }
        say("after " + narrow(key.name) + ": waiting");
    }
    sayScreen(screenOf(screen.value));
    TerminateProcess(process.value, 1); // should it still wait after all its keys
    return 0;
}
