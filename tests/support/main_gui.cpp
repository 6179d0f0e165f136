/*
 * Test entry for widget tests: gtest flags, then environment, then a QApplication for windows.
 */
#include "TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    dv::test::PrepareEnvironment(argv[0]);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
