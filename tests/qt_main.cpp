// The main of the window tests: GoogleTest on Qt's offscreen platform, no display needed.
#include <gtest/gtest.h>

#include <QByteArray>

#include "Forms.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    Application->Initialize();
    const int status = RUN_ALL_TESTS();
    Application->Finalize();
    return status;
}
