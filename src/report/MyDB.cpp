/*
 * Builds the GET addresses of the reports and writes what follows from an answer into the save
 * record. The record operations are rows of data handed to sendRecord, which sends the stored
 * values as query text and, on an answer, stores the player's id where one is due, refreshes the
 * acknowledged copies and flushes. An answer may come after the call has returned, so the
 * callbacks own copies of what they need besides the record and touch the record only while
 * `alive` has not expired.
 */
#include "report/MyDB.h"

#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>
#include <utility>

#include "model/SaveSchema.h"
#include "platform/core/NumberText.h"
#include "platform/core/Random.h"
#include "platform/net/HttpClient.h"
#include "platform/store/KeyValueStore.h"

namespace pelmo {

namespace {

constexpr std::int32_t RAM_MIN = 1, RAM_MAX = 99999;
using K = save::Key;

// Drawn afresh for each request, so a repeated report rarely has the same URL and an HTTP cache
// has little chance to answer it.
std::string ram(Random& random) {
    return std::to_string(random.between(RAM_MIN, RAM_MAX));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One value of an answer in URL-encoded form: '+' is a space, %XX a byte; a broken escape stays as written.
std::string decodeValue(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            // For %2C the digits are 2 and 12, so the byte is 2 * 16 + 12 = 44, a comma.
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The value of `key` in an answer of URL-encoded variables ("a=1&unic_id=42").
std::optional<std::string> answerVariable(std::string_view body, std::string_view key) {
    // In "a=1&unic_id=42" the first '&' is at 3, so "a=1" is compared and 4 characters are
    // dropped; "unic_id=42" then has its '=' at 7 and gives "42". The first matching name wins.
    while (!body.empty()) {
        const std::size_t amp = body.find('&');
        std::string_view pair = body.substr(0, amp);
        const std::size_t eq = pair.find('=');
        // Splitting comes before decoding, so an encoded & or = does not cut a name or value. A
        // name with no '=' is present with an empty value, unlike the nullopt of an absent one.
        if (decodeValue(pair.substr(0, eq)) == key) return eq == std::string_view::npos ? std::string() : decodeValue(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

}  // namespace

std::string MyDB::encodeValue(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // Where char is signed, a byte above 127 would be negative and c >> 4 would index outside
        // HEX. Unsigned, the byte C3 gives 12 and 3, written %C3.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string MyDB::valueText(const KeyValueStore& so, const std::string& key) {
    const StoreValue* v = so.peek(key);
    if (!v) return "undefined";
    struct Visitor {
        std::string operator()(double d) const { return shortestNumber(d); }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const IntArray& a) const {
            std::string s;
            for (std::size_t i = 0; i < a.size(); ++i) s += (i ? "," : "") + std::to_string(a[i]);
            return s;
        }
        std::string operator()(const IntTable& t) const {
            std::string s;
            // Rows are joined by the same comma as their numbers, so {{1,2},{3}} gives "1,2,3" and
            // the row ends do not show.
            for (std::size_t i = 0; i < t.size(); ++i) s += (i ? "," : "") + (*this)(t[i]);
            return s;
        }
    };
    return std::visit(Visitor{}, *v);
}

void MyDB::_install(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so, std::int32_t os) {
    const std::string url =
        "http://" + domain + "/install/" + appName + "_install.php?ram=" + ram(link.random) + "&os=" + std::to_string(os);
    // `so` is captured by reference below, so `alive` must expire no later than the record is
    // destroyed.
    std::weak_ptr<const void> alive = link.alive;
    // Whatever the server answered, the report went through; the body is not read.
    link.http.get(
        url,
        [alive, &so](const HttpResponse&) {
            if (alive.expired()) return;
            so.set(save::name(save::Key::install), std::int32_t(1));
            so.flush();
        },
        [](const std::string&) {});
}

// A record operation: its name, the query keys with the save keys whose values they carry, whether
// the answer brings the player's id, and the acknowledged copies it stores (copy, original).
struct MyDB::RecordOp {
    const char* name;
    std::initializer_list<std::pair<const char*, save::Key>> query;
    bool regist;
    std::initializer_list<std::pair<save::Key, save::Key>> acknowledged;
};

void MyDB::sendRecord(const RecordOp& op, const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so) {
    std::string url = "http://" + domain + "/ver1/" + appName + op.name + ".php?ram=" + ram(link.random);
    for (const auto& [queryKey, saveKey] : op.query) {
        url += '&';
        url += queryKey;
        url += '=';
        url += encodeValue(valueText(so, save::name(saveKey)));
    }
    std::weak_ptr<const void> alive = link.alive;
    const bool regist = op.regist;
    // The initializer lists in op refer to arrays that end with the calling expression, while the
    // answer may come later, so the callback owns a vector of the pairs.
    std::vector<std::pair<save::Key, save::Key>> copies(op.acknowledged.begin(), op.acknowledged.end());
    link.http.get(
        url,
        [alive, &so, regist, copies](const HttpResponse& answer) {
            if (alive.expired()) return;
            if (regist) {
                // An answer without unic_id leaves the stored id alone, while the copies below are
                // still refreshed.
                if (auto id = answerVariable(answer.body, "unic_id")) so.set(save::name(save::Key::unic_id), *id);
            }
            // A copy mirrors its original: when the original is absent the copy is removed, so no
            // old value stays behind.
            for (const auto& [copy, original] : copies) {
                if (auto value = so.get(save::name(original)))
                    so.set(save::name(copy), *value);
                else
                    so.remove(save::name(copy));
            }
            so.flush();
        },
        [](const std::string&) {});
}

void MyDB::_regist_kiroku(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so) {
    sendRecord({"_regist_kiroku", {{"kiroku", K::kiroku}, {"total", K::total}}, true, {{K::kiroku_db, K::kiroku}, {K::total_db, K::total}}},
               link, domain, appName, so);
}

// Sends the unic_id that a _regist_ operation stored; with none saved yet the query carries
// unic_id=undefined.
void MyDB::_update_kiroku(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so) {
    sendRecord({"_update_kiroku",
                {{"kiroku", K::kiroku}, {"total", K::total}, {"unic_id", K::unic_id}},
                false,
                {{K::kiroku_db, K::kiroku}, {K::total_db, K::total}}},
               link, domain, appName, so);
}

// Sends no kiroku and so leaves kiroku_db alone: a copy is refreshed only by an operation that
// sent its original.
void MyDB::_update_total(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so) {
    sendRecord({"_update_total", {{"total", K::total}, {"unic_id", K::unic_id}}, false, {{K::total_db, K::total}}}, link, domain, appName,
               so);
}

void MyDB::_regist_conbo(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so) {
    // The server's script takes the combo count under the name of the record.
    sendRecord({"_regist_conbo", {{"kiroku", K::conbo}}, true, {{K::conbo_db, K::conbo}}}, link, domain, appName, so);
}

void MyDB::_update_conbo(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so) {
    sendRecord({"_update_conbo", {{"conbo", K::conbo}, {"unic_id", K::unic_id}}, false, {{K::conbo_db, K::conbo}}}, link, domain, appName,
               so);
}

// The three _regist_ operations store the id under the one key unic_id, so a later answer that
// brings an id replaces the earlier one.
void MyDB::_regist_bouei(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so) {
    sendRecord({"_regist_bouei", {{"bouei", K::bouei}}, true, {{K::bouei_db, K::bouei}}}, link, domain, appName, so);
}

void MyDB::_update_bouei(const Link& link, const std::string& domain, const std::string& appName, KeyValueStore& so) {
    sendRecord({"_update_bouei", {{"bouei", K::bouei}, {"unic_id", K::unic_id}}, false, {{K::bouei_db, K::bouei}}}, link, domain, appName,
               so);
}

}  // namespace pelmo
