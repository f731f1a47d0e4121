#include "LumarcCore/Support/Json.hpp"

#include <gtest/gtest.h>

namespace lumarc {
namespace {

TEST(JsonDecode, ReadsEverySupportedShape) {
  const Json doc = json::parse(R"({"s":"x","b":true,"i":-3,"u":18446744073709551615,"d":1,"p":8080,
    "id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","at":"2026-12-13T12:51:53Z","list":[1,2],"map":{"k":"v"},
    "n":null})");
  EXPECT_EQ(json::field<std::string>(doc, "s"), "x");
  EXPECT_TRUE(json::field<bool>(doc, "b"));
  EXPECT_EQ(json::field<std::int64_t>(doc, "i"), -3);
  EXPECT_EQ(json::field<int>(doc, "i"), -3);
  EXPECT_EQ(json::field<std::uint64_t>(doc, "u"), 18446744073709551615ULL);
  EXPECT_EQ(json::field<double>(doc, "d"), 1.0);
  EXPECT_EQ(json::field<std::uint16_t>(doc, "p"), 8080);
  EXPECT_EQ(json::field<Uuid>(doc, "id").string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(formatIsoDate(json::field<Date>(doc, "at")), "2026-12-13T12:51:53Z");
  EXPECT_EQ(json::field<std::vector<int>>(doc, "list"), (std::vector<int>{1, 2}));
  EXPECT_EQ((json::field<std::map<std::string, std::string>>(doc, "map")),
            (std::map<std::string, std::string>{{"k", "v"}}));
  EXPECT_EQ(json::optionalField<std::string>(doc, "n"), std::nullopt);
  EXPECT_EQ(json::optionalField<std::string>(doc, "absent"), std::nullopt);
  EXPECT_EQ(json::fieldOr<std::vector<int>>(doc, "absent", {}), std::vector<int>{});
  EXPECT_EQ(json::decode<std::optional<int>>(doc["n"]), std::nullopt);
}

TEST(JsonWriter, SmokeLayout) {
  const Json doc = json::parse(R"({"b":[1,{}],"a":"x/y","c":[]})");
  EXPECT_EQ(json::writeCompactSorted(doc), R"({"a":"x/y","b":[1,{}],"c":[]})");
  EXPECT_EQ(json::writePrettySorted(doc, true, json::Slashes::escaped),
            "{\n  \"a\" : \"x\\/y\",\n  \"b\" : [\n    1,\n    {}\n  ],\n  \"c\" : []\n}\n");
  Json out = Json::object();
  json::setOptional(out, "id", std::optional<Uuid>(Uuid()));
  json::setOptional(out, "none", std::optional<int>());
  out["at"] = json::encode(Date{});
  out["ids"] = json::encode(std::vector<Uuid>{Uuid()});
  EXPECT_EQ(json::writeCompactSorted(out),
            R"({"at":"1970-01-01T00:00:00Z","id":"00000000-0000-0000-0000-000000000000","ids":["00000000-0000-0000-0000-000000000000"]})");
}

}  // namespace
}  // namespace lumarc
