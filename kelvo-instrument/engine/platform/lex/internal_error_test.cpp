#include "platform/lex/internal_error.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/lex/render.hpp"

namespace kelvo {
namespace {

TEST(Guarded, AnExceptionBecomesTheInternalErrorThatNamesIt) {
  struct Case {
    const char* name;
    std::function<TokenStream()> work;
    const char* what;
  } cases[] = {
      {"out of memory", []() -> TokenStream { throw std::bad_alloc(); }, "out of memory"},
      {"a standard exception", []() -> TokenStream { throw std::runtime_error("no more nodes"); }, "no more nodes"},
      {"anything else", []() -> TokenStream { throw 7; }, "unknown exception"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(render(guarded(c.work, internal_error)), render(internal_error(c.what))) << c.name;
  EXPECT_NE(render(internal_error("x")).find("\"internal error in #[instrument]: x\""), std::string::npos);
}

TEST(Guarded, WorkThatSucceedsIsTheAnswerAndAFaultyReportIsEmpty) {
  TokenStream made;
  made.ident("done", kCallSite);
  EXPECT_EQ(render(guarded([&] { return made; }, internal_error)), "done");
  auto faulty = [](std::string_view) -> TokenStream { throw std::bad_alloc(); };
  EXPECT_TRUE(guarded([]() -> TokenStream { throw 1; }, faulty).empty());
}

}  // namespace
}  // namespace kelvo
