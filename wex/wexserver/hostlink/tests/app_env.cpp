// Every test of the queue layer runs with a QCoreApplication on the main thread, since the
// notices are window messages and need the thread's event loop.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class AppEnvironment : public testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "hostlink_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace
