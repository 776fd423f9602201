// Table-driven tests run each case as a test of its own would run: the
// fixture set up before the case and torn down after it, so that nothing
// one case leaves behind (a machine, a report store, an open file) reaches
// the next.
//
//   for (const Case& c : cases) {
//       FreshCase fresh(*this);   // SetUp() now, TearDown() at the case's end
//       ...
//   }
//
// CaseEnd only tears down: for cases whose body builds its own machine.
#pragma once

#include <gtest/gtest.h>

namespace support {

class CaseFixture : public ::testing::Test {
protected:
    class FreshCase {
    public:
        explicit FreshCase(CaseFixture& f) : f_(f) { f_.SetUp(); }
        ~FreshCase() { f_.TearDown(); }
        FreshCase(const FreshCase&) = delete;
        FreshCase& operator=(const FreshCase&) = delete;

    private:
        CaseFixture& f_;
    };
    class CaseEnd {
    public:
        explicit CaseEnd(CaseFixture& f) : f_(f) {}
        ~CaseEnd() { f_.TearDown(); }
        CaseEnd(const CaseEnd&) = delete;
        CaseEnd& operator=(const CaseEnd&) = delete;

    private:
        CaseFixture& f_;
    };
};

}  // namespace support
