/*
 * Test entry without widgets: gtest takes its flags, the environment is set, then
 * QCoreApplication.
 */
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    dv::test::PrepareEnvironment(argv[0]);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
