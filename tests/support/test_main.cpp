// The main of every area's test program: runs one registered test class, as Qt's QTEST_MAIN
// family would in a program of its own.
//   tst_<area> tst_x [QtTest arguments]   runs the class of tst_x.cpp (or give its class name)
//   tst_<area> [QtTest arguments]         runs every class, each in a process of its own
//   tst_<area> --list                     names the classes
#include "tests/support/network_guard.h"
#include "tests/support/test_registration.h"

#include <QApplication>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TestClassEntry {
    std::string name; // the file's name without its extension
    const char* sourceFile;
    const char* className;
    TestRegistration::Application application;
    QObject* (*create)();
};

std::vector<TestClassEntry>& registry()
{
    static std::vector<TestClassEntry> entries;
    return entries;
}

std::string fileStem(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    return name.substr(0, name.find('.'));
}

const TestClassEntry* findEntry(const char* name)
{
    for (const TestClassEntry& entry : registry()) {
        if (entry.name == name || std::strcmp(entry.className, name) == 0)
            return &entry;
    }
    return nullptr;
}

int runClass(const TestClassEntry& entry, const char* program, int argc, char** argv)
{
    // The program's name stands in for the class's own, as with a program per class: the
    // application name, and the test-mode settings folders under it, stay the class's own, so
    // classes running side by side keep apart.
    std::string path = program;
    path = path.substr(0, path.find_last_of('/') + 1) + entry.name;
    std::vector<char*> args { path.data() };
    args.insert(args.end(), argv, argv + argc);
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;

    std::unique_ptr<QCoreApplication> app;
    if (entry.application == TestRegistration::Application::Gui)
        app = std::make_unique<QApplication>(count, args.data());
    else if (entry.application == TestRegistration::Application::Core)
        app = std::make_unique<QCoreApplication>(count, args.data());
    if (app)
        app->setAttribute(Qt::AA_Use96Dpi, true);
    const std::unique_ptr<QObject> testObject(entry.create());
    QTest::setMainSourcePath(entry.sourceFile);
    const int failures = QTest::qExec(testObject.get(), count, args.data());
    // A connection refused off the main thread fails no test function: it fails the class here.
    const QStringList refused = NetworkGuard::violations();
    if (!refused.isEmpty()) {
        std::fprintf(stderr, "network guard: %s tried to reach %s\n", entry.className,
            qPrintable(refused.join(QStringLiteral(", "))));
        return std::max(failures, 1);
    }
    return failures;
}

// Runs every class in a child process of this program, one after another.
int runAll(char** argv)
{
    int passed = 0;
    int failed = 0;
    for (const TestClassEntry& entry : registry()) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            std::vector<char*> args { argv[0], const_cast<char*>(entry.name.c_str()) };
            for (char** arg = argv + 1; *arg; ++arg)
                args.push_back(*arg);
            args.push_back(nullptr);
            execv("/proc/self/exe", args.data());
            _exit(127);
        }
        int status = 0;
        const bool ok
            = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ++(ok ? passed : failed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace

bool TestRegistration::add(const char* sourceFile, const char* className, Application application, QObject* (*create)())
{
    registry().push_back({ fileStem(sourceFile), sourceFile, className, application, create });
    return true;
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
        for (const TestClassEntry& entry : registry())
            std::printf("%s (%s)\n", entry.name.c_str(), entry.className);
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-')
        return runAll(argv);
    const TestClassEntry* entry = findEntry(argv[1]);
    if (!entry) {
        std::fprintf(stderr, "%s: no test class named %s (--list names them)\n", argv[0], argv[1]);
        return 2;
    }
    return runClass(*entry, argv[0], argc - 2, argv + 2);
}
