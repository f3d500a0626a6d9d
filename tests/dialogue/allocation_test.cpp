// Composing and showing a report line takes no memory from the heap: every
// operator new of this program is counted while reports and fields of every
// form are made.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <cstdlib>
#include <limits>
#include <new>

#include "check.h"
#include "engine/engine.h"
#include "format.h"
#include "report.h"
#include "screen/pc.h"
#include "screen/writer.h"

namespace {

bool counting = false;
int allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace talmo::dialogue {
namespace {

// Requests whose lines take every form: rows in the fixed format from
// asterisks down to residues below 1e-16, closing figures in the fixed form
// and in the exponent form, and the error line.
constexpr Request REQUESTS[] = {
    {5, 3, 0, 2}, {5, 3, 3, 2}, {20, 30, 0, 19}, {20, 32767, 0, 0}, {3, -1000, 1, 1}, {5, 3, 0, 5},
};

// Values for each field's every branch, the widest and the smallest included.
constexpr double VALUES[] = {
    0.0, -0.0, 1.0, -9999.999994, 99999.999995, 184756, -1e-7, -4e-6, -2.220446e-16, -1e-300,
    std::numeric_limits<double>::denorm_min(), 0.999996, 99999.6, 123456.7, 1e-100,
    std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
};

constexpr long WHOLE_NUMBERS[] = {0, 7, -5, 100, -32768, std::numeric_limits<long>::min()};

TEST(Allocation, NoneWhileReportLinesAreComposed) {
  screen::Pc pc;
  screen::Writer screen(pc);
  FaithfulEngine engine;
  char LINE[80];
  std::size_t characters = 0;

  allocations = 0;
  counting = true;
  for (const Request& request : REQUESTS) report(request, engine, LINE, screen);
  for (const double value : VALUES) {
    characters += format_fixed(value).size() + format_general(value).size() + format_row(12, value).size();
  }
  for (const long value : WHOLE_NUMBERS) characters += format_whole(value, 6).size();
  counting = false;

  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(characters, std::size(VALUES) * (11 + 12 + 14) + std::size(WHOLE_NUMBERS) * 6);
}

}  // namespace
}  // namespace talmo::dialogue
