#pragma once
// The main of a window test program: QTEST_MAIN's, except how the process ends on Windows.
// There it ends without the runtime DLLs' detach: a thread still on its way out when the
// program exits (the test library's watchdog ends just before) is killed holding a lock of the
// MinGW thread library, the C++ library's detach waits for that lock, and the program never
// ends (twice in some 40 full runs under Wine). Everything the test wrote is out before.
#include <QApplication>
#include <QtTest>

namespace uitest {

// Ends the test program with its result (see above); returns it where the process goes on.
int leave(int result);

}  // namespace uitest

#define BMX_TEST_MAIN(TestObject)                                       \
    int main(int argc, char* argv[]) {                                  \
        int result = 0;                                                 \
        {                                                               \
            QApplication app(argc, argv);                               \
            app.setAttribute(Qt::AA_Use96Dpi, true);                    \
            TestObject test;                                            \
            result = QTest::qExec(&test, argc, argv);                   \
        }                                                               \
        return uitest::leave(result);                                   \
    }
