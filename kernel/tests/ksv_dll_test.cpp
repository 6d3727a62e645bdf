// ksv.dll against a fresh kernel store in a temporary directory (run under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config_records.h"
#include "kernel_time.h"
#include "ksv.h"

using namespace ksvlayout;

namespace {

std::string ExeDir() {
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    std::string s(buf, n);
    return s.substr(0, s.find_last_of('\\'));
}

// Runs a program and waits; returns its exit code.
DWORD RunWait(const std::string &cmdline) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> cl(cmdline.begin(), cmdline.end());
    cl.push_back(0);
    if (!CreateProcessA(nullptr, cl.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0xFFFFFFFF;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

DWORD Ksvctl(const std::string &args) { return RunWait("\"" + ExeDir() + "\\ksvctl.exe\" " + args); }

// A fresh store directory per test, named in KSVROOT before the first kernel call.
class Store : public ::testing::Test {
protected:
    std::string root;
    void SetUp() override {
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::string(tmp) + "ksvtest-" + std::to_string(GetCurrentProcessId()) + "-" + info->name();
        SetEnvironmentVariableA("KSVROOT", root.c_str());
    }
    void TearDown() override {
        KsvClose();
        for (const char *f : {"store.ksv", "slots.ksv", "store.lck", "store.ksv.new", "slots.ksv.new"})
            DeleteFileA((root + "\\" + f).c_str());
        RemoveDirectoryA(root.c_str());
    }
    void Demo() { ASSERT_EQ(Ksvctl("create --demo"), 0u); }
    std::vector<std::uint8_t> Query(std::uint16_t code, std::uint8_t want = 0) {
        std::vector<std::uint8_t> b(128, 0xEE);
        EXPECT_EQ(KSV_STATUS(KsvQuery(code, 0, b.data())), want) << "code " << code;
        return b;
    }
};

}  // namespace

TEST_F(Store, MissingStoreIsAbsentKernel) {
    EXPECT_EQ(KsvPresent(), 0);
    EXPECT_EQ(KSV_STATUS(KsvOpen()), KSV_E_ABSENT);
    Query(26, KSV_E_ABSENT);
}

TEST_F(Store, DemoStartUpRecords) {
    Demo();
    EXPECT_NE(KsvPresent(), 0);
    EXPECT_EQ(KsvOpen(), 0);
    auto ci = Query(26);
    EXPECT_NE(ci[17], 0);
    EXPECT_EQ(ci[18], 0xEE);  // exactly 18 bytes written
    auto se = Query(28);
    EXPECT_EQ(GetText(se.data(), 9), "SYSADM");
    EXPECT_EQ(se[19] & 0xF0, 0x30);
    EXPECT_EQ(se[25], 0xEE);
    auto pi = Query(19);
    EXPECT_EQ(Get16(pi.data()), 4);
    EXPECT_EQ(pi[73], 0xEE);
}
