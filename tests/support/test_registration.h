#pragma once

class QObject;

// Every test class registers itself with its area's program (tests/support/test_main.cpp), which
// runs the class named on its command line. End a test file with one of these in place of Qt's
// QTEST_MAIN family, keeping the application the class needs:
//   TALVIO_TEST_MAIN(TestX)           a QApplication, as QTEST_MAIN
//   TALVIO_TEST_GUILESS_MAIN(TestX)   a QCoreApplication, as QTEST_GUILESS_MAIN
//   TALVIO_TEST_APPLESS_MAIN(TestX)   no application object, as QTEST_APPLESS_MAIN
// The class is named after its file (tst_x.cpp runs as "tst_x"), as CTest names it.
namespace TestRegistration {

enum class Application { None, Core, Gui };

bool add(const char* sourceFile, const char* className, Application application, QObject* (*create)());

} // namespace TestRegistration

#define TALVIO_TEST_REGISTER_(TestClass, application)                                                                  \
    namespace {                                                                                                        \
    [[maybe_unused]] const bool talvioTestRegistered##TestClass                                                        \
        = ::TestRegistration::add(__FILE__, #TestClass, application, []() -> QObject* { return new TestClass; });      \
    }

#define TALVIO_TEST_MAIN(TestClass) TALVIO_TEST_REGISTER_(TestClass, ::TestRegistration::Application::Gui)
#define TALVIO_TEST_GUILESS_MAIN(TestClass) TALVIO_TEST_REGISTER_(TestClass, ::TestRegistration::Application::Core)
#define TALVIO_TEST_APPLESS_MAIN(TestClass) TALVIO_TEST_REGISTER_(TestClass, ::TestRegistration::Application::None)
