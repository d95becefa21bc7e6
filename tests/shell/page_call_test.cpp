// The backend-neutral half of a page call: payload reading, the pending reply, routing.
#include "shell/page_call.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace ambrook {
namespace {

// Decoding is lenient. Characters outside the alphabet are skipped, an incomplete trailing group
// is dropped, and "=" closes only the group it is in, so decoding carries on after it. The all-"="
// group still yields one byte.
TEST(DecodeBase64, ReadsTheTextAsTheWindowBackendsDo) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"", {}},
      {"AAEC/w==", {0, 1, 2, 255}},
      {"aGk=", {'h', 'i'}},
      {"aGkh", {'h', 'i', '!'}},
      {"+/+/", {0xFB, 0xFF, 0xBF}},
      {"aG\nk h", {'h', 'i', '!'}},  // outside the alphabet: skipped
      {"aGkhaA", {'h', 'i', '!'}},   // a group cut short is dropped
      {"aA==aA==", {'h', 'h'}},      // "=" ends only its own group
      {"====", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decode_base64(c.text), c.bytes);
  }
}

// The envelopes a pending reply delivered, in order.
struct Delivered {
  // reply() captures this, so a Delivered must outlive every PendingPageReply it hands out; each
  // test keeps the reply in an inner scope or a shorter-lived temporary.
  std::vector<std::string> envelopes;
  PendingPageReply reply(std::string command) {
    return PendingPageReply(std::move(command),
                            [this](std::string envelope) { envelopes.push_back(envelope); });
  }
};

// Only the first settle reaches the page, and its JSON appears unchanged as the value of ok; the
// second settle sends nothing.
TEST(PendingPageReply, DeliversTheFirstAnswerOnly) {
  Delivered delivered;
  {
    PendingPageReply pending = delivered.reply("echo");
    pending.settle("[1]");
    pending.settle("[2]");
  }
  EXPECT_EQ(delivered.envelopes, std::vector<std::string>{R"({"ok":[1]})"});
}

// Destroying a reply that was never settled sends an error envelope naming the command.
TEST(PendingPageReply, DroppedUnansweredRejectsTheCall) {
  Delivered delivered;
  { PendingPageReply pending = delivered.reply("drop"); }
  EXPECT_EQ(delivered.envelopes,
            std::vector<std::string>{R"({"err":"Command drop was not answered"})"});
}

// Raw bytes win over JSON when a message carries both. A missing command, a missing payload and
// unparsable JSON are refused before routing, and a command the handler declines gets "not found".
TEST(TakePageCall, RoutesReadableCallsAndRejectsUnreadableOnes) {
  struct Case {
    const char* name;
    PageMessage message;
    const char* envelope;
  };
  const Case cases[] = {
      {"json", {"echo", std::nullopt, R"({"a":1})"}, R"({"ok":{"a":1}})"},
      {"bytes", {"echo", "AAH/", std::nullopt}, R"({"ok":[0,1,255]})"},
      {"bytes before json", {"echo", "AA==", "{}"}, R"({"ok":[0]})"},
      {"no command",
       {std::nullopt, std::nullopt, "{}"},
       R"({"err":"Invalid page call: the call names no command"})"},
      {"no payload",
       {"echo", std::nullopt, std::nullopt},
       R"({"err":"Invalid page call: the call carries no arguments"})"},
      {"bad json",
       {"echo", std::nullopt, "{"},
       R"({"err":"Invalid page call: the arguments are not JSON"})"},
      {"not taken", {"other", std::nullopt, "{}"}, R"({"err":"Command other not found"})"},
  };
  ShellState shell;
  shell.access_rules = build_access_authority();
  // Echoes JSON payloads as given and raw bytes as a JSON array of numbers, which is what the
  // bytes cases expect.
  shell.command_handler = [](CommandCall call) {
    if (call.command != "echo") return false;
    auto* json = std::get_if<nlohmann::json>(&call.payload);
    auto* raw = std::get_if<RawBytes>(&call.payload);
    call.reply.answer(json ? json->dump() : nlohmann::json(raw->bytes).dump());
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Delivered delivered;
    // The pending reply is named after the command, or after an empty name when the message has
    // none.
    take_page_call(delivered.reply(c.message.command.value_or("")), c.message,
                   call_origin("main", "ambrook://localhost/index.html"), shell);
    EXPECT_EQ(delivered.envelopes, std::vector<std::string>{c.envelope});
  }
}

// Only the program's own page URL counts as local; a web address or an empty URL does not. Both
// labels are taken from the one name passed in.
TEST(CallOrigin, IsLocalOnlyForOurOwnPage) {
  CallOrigin local = call_origin("main", "ambrook://localhost/index.html");
  EXPECT_EQ(local.window_label, "main");
  EXPECT_EQ(local.webview_label, "main");
  EXPECT_TRUE(local.local);
  EXPECT_FALSE(call_origin("main", "https://elsewhere.example/").local);
  EXPECT_FALSE(call_origin("main", "").local);
}

}  // namespace
}  // namespace ambrook
