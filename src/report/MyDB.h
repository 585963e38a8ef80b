#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pelmo {

class HttpClient;
class KeyValueStore;
class Random;

// The client that reports to the content server. It keeps no state: each operation sends one GET
// to a script of the server and, when the request completes, notes the result in the save record.
// The game sends only the install report; the record operations complete the client.
class MyDB {
public:
    MyDB() = delete;

    // What a report travels by. `alive` expires with the save record, so that an answer arriving
    // after the game has gone writes nothing.
    struct Link {
        HttpClient& http;
        Random& random;
        std::weak_ptr<const void> alive;
    };

    // Any completed answer, an error page included, sets `install` to 1; a failed request saves nothing.
    static void _install(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so, std::int32_t os);
    static void _regist_kiroku(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so);
    static void _update_kiroku(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so);
    static void _update_total(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so);
    static void _regist_conbo(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so);
    static void _update_conbo(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so);
    static void _regist_bouei(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so);
    static void _update_bouei(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so);

    // A query value in a form every server decodes back to the same text: the unreserved
    // characters as they are, every other byte as %XX.
    static std::string encodeValue(std::string_view text);
    // The stored value of a key as its text: numbers in their shortest form, arrays joined by
    // commas, and "undefined" for a key never saved.
    static std::string valueText(const KeyValueStore& so, const std::string& key);

private:
    struct RecordOp;
    static void sendRecord(const RecordOp& op, const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so);
};

}  // namespace pelmo
