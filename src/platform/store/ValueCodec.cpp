/*
 * Turns integer arrays and tables into bracketed text and back. Encoding appends straight to the
 * caller's string, a table being an array of arrays. Decoding runs a Reader once from left to
 * right: each read step moves a shared position forward or records an error and returns false, and
 * that false travels up until the decoder answers nullopt. A decoder also demands that nothing but
 * whitespace follows the closing bracket.
 */
#include "platform/store/ValueCodec.h"

#include <charconv>
#include <cstdint>

namespace pelmo {

namespace {

void appendInt(std::int32_t v, std::string& out) {
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room and its error code needs no check.
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void appendArray(const IntArray& values, std::string& out) {
    out.push_back('[');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out.push_back(',');
        appendInt(values[i], out);
    }
    out.push_back(']');
}

// A strict reader over the text; every failure records what was expected and at which byte.
class Reader {
public:
    // Holds a view and a reference, so both the text and the error string must outlive the reader.
    Reader(std::string_view text, std::string& error) : text_(text), error_(error) {}

    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    // Moves past whitespace but leaves the character itself unread; callers step over it.
    bool peek(char c) {
        skipSpace();
        return pos_ < text_.size() && text_[pos_] == c;
    }

    bool expect(char c) {
        if (peek(c)) {
            ++pos_;
            return true;
        }
        // Whitespace has already been skipped, so the position is that of the offending character:
        // "[1 2]" reports a missing comma at byte 3.
        return fail(std::string("expected '") + c + "'");
    }

    // The position moves only on success, so an error points at the start of the number rather
    // than somewhere inside it.
    bool readInt(std::int32_t& v) {
        skipSpace();
        const char* begin = text_.data() + pos_;
        const char* end = text_.data() + text_.size();
        // JSON allows no leading '+' and no leading zeros; from_chars refuses '+' by itself.
        auto res = std::from_chars(begin, end, v);
        if (res.ec == std::errc::result_out_of_range) return fail("integer out of 32-bit range");
        if (res.ec != std::errc()) return fail("expected an integer");
        const char* digits = (*begin == '-') ? begin + 1 : begin;
        // A lone 0 or -0 spans one digit and passes; 007 spans three and is refused.
        if (*digits == '0' && res.ptr - digits > 1) return fail("integer with a leading zero");
        // The conversion stops at the first non-digit, so 1.5 would read as 1 and fail later with
        // a puzzling message about a comma.
        if (res.ptr < end && (*res.ptr == '.' || *res.ptr == 'e' || *res.ptr == 'E')) {
            return fail("expected an integer, found a fraction");
        }
        pos_ = static_cast<std::size_t>(res.ptr - text_.data());
        return true;
    }

    bool readArray(IntArray& out) {
        if (!expect('[')) return false;
        // An empty array is accepted only here, before the loop. After a comma the loop insists on
        // a number, so "[1,]" fails.
        if (peek(']')) {
            ++pos_;
            return true;
        }
        for (;;) {
            std::int32_t v = 0;
            if (!readInt(v)) return false;
            out.push_back(v);
            if (peek(']')) {
                ++pos_;
                return true;
            }
            if (!expect(',')) return false;
        }
    }

    bool readTable(IntTable& out) {
        if (!expect('[')) return false;
        if (peek(']')) {
            ++pos_;
            return true;
        }
        for (;;) {
            // Each row must be an array in its own right: "[[]]" is one empty row, while "[1]"
            // fails for want of an inner bracket. Rows may differ in length.
            IntArray row;
            if (!readArray(row)) return false;
            out.push_back(std::move(row));
            if (peek(']')) {
                ++pos_;
                return true;
            }
            if (!expect(',')) return false;
        }
    }

    bool atEnd() {
        skipSpace();
        return pos_ == text_.size() || fail("unexpected text after the array");
    }

private:
    // Always returns false, so that a caller can report and leave in one statement.
    bool fail(const std::string& what) {
        error_ = what + " at byte " + std::to_string(pos_);
        return false;
    }

    std::string_view text_;
    std::string& error_;
    std::size_t pos_ = 0;
};

}  // namespace

void encodeIntArray(const IntArray& values, std::string& out) {
    appendArray(values, out);
}

void encodeIntTable(const IntTable& rows, std::string& out) {
    out.push_back('[');
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) out.push_back(',');
        appendArray(rows[i], out);
    }
    out.push_back(']');
}

std::optional<IntArray> decodeIntArray(std::string_view text, std::string& error) {
    Reader reader(text, error);
    IntArray out;
    // Values read before a failure are dropped with the local array; the caller sees a complete
    // result or none.
    if (!reader.readArray(out) || !reader.atEnd()) return std::nullopt;
    return out;
}

std::optional<IntTable> decodeIntTable(std::string_view text, std::string& error) {
    Reader reader(text, error);
    IntTable out;
    if (!reader.readTable(out) || !reader.atEnd()) return std::nullopt;
    return out;
}

}  // namespace pelmo
