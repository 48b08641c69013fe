// Web addresses: which ones count, what of them may be shown, how a deep link is read, and how
// the desktop's opener is run.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/engine/Engine.h"
#include "platform/services/DeepLink.h"
#include "platform/services/Http.h"
#include "platform/services/WebPages.h"
#include "support/TempDir.h"

namespace services {
namespace {

// Feeds tables of addresses and links to functions that only take and return values, then runs a
// real child program to see what the opener hands over. Each row is named through SCOPED_TRACE, so
// a failure tells which input broke. The opener test depends on order: the script must be written
// and executable and the environment variable set before the address is opened. Its result is then
// polled for, as the script runs as a process of its own.
TEST(WebAddresses, OnlyHttpAndHttpsWithAHostCount) {
  struct Case {
    const char* address;
    bool web;
    const char* scheme;
  };
  for (const Case& c : std::vector<Case>{{"https://forms.example.org/feedback?id=7", true, "https"},
                                         {"HTTP://Example.org", true, "http"},
                                         {"http://127.0.0.1:8080/collect", true, "http"},
                                         {"file:///etc/passwd", false, "file"},
                                         {"javascript:alert(1)", false, "javascript"},
                                         {"ftp://example.org/x", false, "ftp"},
                                         {"https://", false, "https"},
                                         {"example.org/feedback", false, ""},
                                         {"-h", false, ""},
                                         {"https://example.org/a b", false, "https"},
                                         {"", false, ""}}) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(isWebAddress(c.address), c.web);
    EXPECT_EQ(schemeOf(c.address), c.scheme);
  }
}

TEST(WebAddresses, ThePublicPartLeavesOutCredentialsQueryAndFragment) {
  // The port 8443 belongs to the public part and stays, while user:pw, the query and the fragment
  // go.
  EXPECT_EQ(publicPartOf("https://user:pw@collect.example.org:8443/v1/events?token=abc#x"),
            "https://collect.example.org:8443/v1/events");
  EXPECT_EQ(publicPartOf("http://127.0.0.1/collect?key=1"), "http://127.0.0.1/collect");
  EXPECT_EQ(publicPartOf("not an address"), "(an unreadable address)");
}

TEST(DeepLinks, TheLinkIsReadIntoTheObjectAndItsControlParameters) {
  struct Case {
    const char* link;
    const char* buo;
    const char* linkProps;
    const char* error;
  };
  // The JSON is compared as text, so the order of the parameters counts too: in b=2&a=1&b=3 the
  // repeated b takes its last value but keeps its first place. A name without "=" gets an empty
  // value, and the broken escape %zz stays as written.
  for (const Case& c : std::vector<Case>{
           {"", R"({"canonicalUrl":""})", R"({"controlParams":{}})", ""},
           {"wreckroom://level", R"({"canonicalUrl":"wreckroom://level"})", R"({"controlParams":{}})", ""},
           {"wreckroom://level?levelIndex=4&title=Dirty+Farm%21#top", R"({"canonicalUrl":"wreckroom://level"})",
            R"({"controlParams":{"levelIndex":"4","title":"Dirty Farm!"}})", ""},
           {"https://play.example.org/open?b=2&a=1&b=3&flag&bad=%zz&quote=%22",
            R"({"canonicalUrl":"https://play.example.org/open"})",
            R"({"controlParams":{"b":"3","a":"1","flag":"","bad":"%zz","quote":"\""}})", ""},
           {"not a link", R"({"canonicalUrl":""})", R"({"controlParams":{}})",
            "the link the app was opened with cannot be read: "},
       }) {
    SCOPED_TRACE(c.link);
    const ReadLink read = readLink(c.link);
    EXPECT_EQ(read.buo.toJson(), c.buo);
    EXPECT_EQ(read.linkProps.toJson(), c.linkProps);
    // Only the start of the message is fixed. An empty expectation matches any message here, which
    // is why the next line also compares whether both are empty.
    EXPECT_EQ(read.error.substr(0, std::string(c.error).size()), c.error);
    EXPECT_EQ(read.error.empty(), std::string(c.error).empty());
  }
}

TEST(DesktopOpener, TheAddressReachesTheProgramAsOneArgumentWithoutAShellNorTheGamesSettings) {
  testsupport::TempDir folder;
  const std::filesystem::path program = folder / "opener";
  const std::filesystem::path written = folder / "arguments";
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // is run. The script writes to a .part file and renames it, so once the awaited file exists its
  // content is whole.
  std::ofstream(program)
      << "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo \"key:${WRECKROOM_SAVE_KEY-unset}\"; } > "
      << written.string() << ".part\nmv " << written.string() << ".part " << written.string() << "\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // A shell would split or expand the semicolon, ${IFS}, $(id), the pipe, the backquotes and the
  // quotes, so the text read back equals the address only if no shell parsed it.
  const std::string address = "https://example.org/?a=1;touch${IFS}pwned&b=$(id)|`id` 'x'";

  DesktopOpener opener(program.string());
  ::setenv("WRECKROOM_SAVE_KEY", "the key text", 1);
  opener.open(address);
  ::unsetenv("WRECKROOM_SAVE_KEY");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // When the file never appears the loop ends after 20 seconds, and the comparison below then
  // fails on an empty string.
  while (!std::filesystem::exists(written) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::ifstream in(written);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), address + "\nkey:unset\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));

  // Constructing an opener for a program that does not exist is fine; the error comes from open.
  DesktopOpener missing((folder / "no-such-opener").string());
  EXPECT_THROW(missing.open(address), std::runtime_error);
}

}  // namespace
}  // namespace services
