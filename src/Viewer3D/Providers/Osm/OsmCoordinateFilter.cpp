/*
 * Runs XML text through a byte-by-byte state machine that blanks unreadable coordinate attributes
 * and passes the other bytes on unchanged. filter() hands each byte to _step(), which holds an
 * attribute back in `_held` from its first byte until its name, and for a coordinate its value,
 * has been judged; _flushHeld() then releases it or _blankHeld() replaces it. All state lives in
 * members, so a block may end anywhere, even inside a name or value. Blocks must come in document
 * order, with finish() after the last, and one object serves one document.
 */
#include "OsmCoordinateFilter.h"

#include <charconv>
#include <cmath>

namespace {

constexpr std::size_t kLongestCoordinateName = 7;  // "min_lat"
// The longest text isPlainCoordinate() accepts is 1 + 3 + 1 + 20 = 25 bytes, so this cap never
// cuts off a readable value.
constexpr std::size_t kLongestCoordinateText = 32; // sign, 3 digits, point, 20 digits and spare

bool isBlank(char c)
{
    return (c == ' ') || (c == '\t') || (c == '\n') || (c == '\r');
}

bool isQuote(char c)
{
    return (c == '"') || (c == '\'');
}

bool endsWith(const std::string &text, std::string_view end)
{
    return (text.size() >= end.size()) && (std::string_view(text).substr(text.size() - end.size()) == end);
}

} // namespace

// The shape is checked by hand first because std::from_chars alone would also take exponents,
// "inf" and "nan". "-12.5" passes; "47.", "+5" and "1e5" fail on shape; "95.0" has the right shape
// but fails a limit of 90.
bool OsmCoordinateFilter::isPlainCoordinate(std::string_view text, double limit)
{
    std::size_t at = 0;
    if ((at < text.size()) && (text[at] == '-')) {
        ++at;
    }
    const std::size_t integerStart = at;
    while ((at < text.size()) && (text[at] >= '0') && (text[at] <= '9')) {
        ++at;
    }
    const std::size_t integerDigits = at - integerStart;
    // Also turns away empty text and a lone minus, which have no digits.
    if ((integerDigits < 1) || (integerDigits > 3)) {
        return false;
    }
    if (at < text.size()) {
        if (text[at] != '.') {
            return false;
        }
        ++at;
        const std::size_t fractionStart = at;
        while ((at < text.size()) && (text[at] >= '0') && (text[at] <= '9')) {
            ++at;
        }
        const std::size_t fractionDigits = at - fractionStart;
        if ((fractionDigits < 1) || (fractionDigits > 20) || (at != text.size())) {
            return false;
        }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return (error == std::errc()) && (end == text.data() + text.size()) && (std::fabs(value) <= limit);
}

// Matches whole names, case included. The 0 for other names is what _step() tests to let an
// attribute through. A name longer than kLongestCoordinateName never gets here, so adding one
// means raising that constant too.
double OsmCoordinateFilter::_limitFor(std::string_view name)
{
    if ((name == "lat") || (name == "minlat") || (name == "maxlat") || (name == "min_lat") || (name == "max_lat")) {
        return 90.0;
    }
    if ((name == "lon") || (name == "minlon") || (name == "maxlon") || (name == "min_lon") || (name == "max_lon")) {
        return 180.0;
    }
    return 0.0;
}

void OsmCoordinateFilter::_flushHeld(std::string &out)
{
    out += _held;
    _held.clear();
}

// Writes one byte for each byte held and keeps line feeds, so line numbers and byte offsets in the
// output still match the input. It runs once per rejected attribute, which makes `_blanked` a
// count of attributes.
void OsmCoordinateFilter::_blankHeld(std::string &out)
{
    for (const char c : _held) {
        out += (c == '\n') ? '\n' : ' ';
    }
    _held.clear();
    ++_blanked;
}

bool OsmCoordinateFilter::filter(std::string_view block, std::string &out)
{
    // A refusal is final: later blocks are turned away unread. `out` may already hold the bytes
    // that came before the refused one.
    if (!_error.empty()) {
        return false;
    }
    out.reserve(out.size() + block.size());
    for (const char c : block) {
        if (!_step(c, out)) {
            return false;
        }
    }
    return true;
}

// Input that ends inside an attribute gets its held bytes back as they came, so the reader sees
// the same broken end.
void OsmCoordinateFilter::finish(std::string &out)
{
    _flushHeld(out);
}

// Handles one byte and returns false only after setting `_error`. Where a byte ends an attribute
// early, the state goes back to BetweenAttributes and the byte is handed in again; that state
// never calls _step(), so the recursion is one level deep.
bool OsmCoordinateFilter::_step(char c, std::string &out)
{
    if (c == '\0') {
        // UTF-16 and UTF-32 text, or bytes that are not XML at all.
        _error = "the OSM file is not UTF-8 text";
        return false;
    }
    if (_atStart) {
        _atStart = false;
        // 0xFE and 0xFF start the UTF-16 byte order marks and never occur in UTF-8, whose own mark
        // starts with 0xEF and passes. The cast is needed because plain char may be signed.
        if ((static_cast<unsigned char>(c) == 0xFE) || (static_cast<unsigned char>(c) == 0xFF)) {
            _error = "the OSM file is not UTF-8 text";
            return false;
        }
    }

    switch (_state) {
    case State::Text:
        out += c;
        if (c == '<') {
            _state = State::TagStart;
        }
        return true;
    case State::TagStart:
        out += c;
        if (c == '!') {
            _markup.clear();
            _state = State::Markup;
        } else if (c == '?') {
            _tail.clear();
            _state = State::Instruction;
        } else if (c == '/') {
            _state = State::EndTag;
        } else if (c == '>') {
            _state = State::Text;
        } else {
            _state = State::ElementName;
        }
        return true;
    case State::Markup: {
        out += c;
        _markup += c;
        static constexpr std::string_view comment = "--";
        static constexpr std::string_view section = "[CDATA[";
        // Bytes are collected while they can still become "--" or "[CDATA[". "<!D" fits neither at
        // its first byte and becomes a declaration. Clearing `_tail` keeps the opening dashes from
        // counting towards the end, so "<!-->" does not close the comment.
        if (_markup == comment) {
            _tail.clear();
            _state = State::Comment;
        } else if (_markup == section) {
            _tail.clear();
            _state = State::CData;
        } else if (!comment.starts_with(_markup) && !section.starts_with(_markup)) {
            _quote = 0;
            _state = State::Declaration;
            // The byte that rules out both openings belongs to the declaration, but Declaration
            // will see only the bytes after it, so '[' and '>' are judged here.
            if (c == '[') {
                _error = "document type declarations in an OSM file are not read";
                return false;
            }
            if (c == '>') {
                _state = State::Text;
            }
        }
        return true;
    }
    case State::Declaration:
        out += c;
        // Inside quotes, '>' and '[' are plain text, so they neither end the declaration nor
        // refuse the document.
        if (_quote != 0) {
            if (c == _quote) {
                _quote = 0;
            }
        } else if (isQuote(c)) {
            _quote = c;
        } else if (c == '[') {
            // An internal subset can declare attribute defaults the filter would not see.
            _error = "document type declarations in an OSM file are not read";
            return false;
        } else if (c == '>') {
            _state = State::Text;
        }
        return true;
    case State::Comment:
    case State::CData:
    case State::Instruction: {
        out += c;
        _tail += c;
        // Three bytes are enough for the longest end mark, and keeping them in a member finds a
        // mark split between two blocks.
        if (_tail.size() > 3) {
            _tail.erase(0, _tail.size() - 3);
        }
        const std::string_view end = (_state == State::Comment) ? "-->" : (_state == State::CData) ? "]]>" : "?>";
        if (endsWith(_tail, end)) {
            _state = State::Text;
        }
        return true;
    }
    case State::EndTag:
        out += c;
        if (c == '>') {
            _state = State::Text;
        }
        return true;
    case State::ElementName:
        out += c;
        if (c == '>') {
            _state = State::Text;
        } else if (isBlank(c) || (c == '/')) {
            _state = State::BetweenAttributes;
        }
        return true;
    case State::BetweenAttributes:
        if (c == '>') {
            out += c;
            _state = State::Text;
        } else if (isQuote(c)) {
            // Text in a stray pair of quotes is skipped as a value, so a '>' inside it does not
            // end the tag.
            out += c;
            _quote = c;
            _state = State::OtherValue;
        } else if (isBlank(c) || (c == '/')) {
            out += c;
        } else {
            // From this byte on, the attribute goes to `_held` and not to `out`.
            _name.assign(1, c);
            _held.assign(1, c);
            _state = State::AttributeName;
        }
        return true;
    case State::AttributeName:
        if (isBlank(c)) {
            _held += c;
            _state = State::AfterName;
        } else if (c == '=') {
            _held += c;
            _state = State::AfterEquals;
        } else if ((c == '>') || (c == '/') || isQuote(c)) {
            // A name without '=' has no value to judge. Handing `c` in again lets a '>' still
            // close the tag.
            _flushHeld(out);
            _state = State::BetweenAttributes;
            return _step(c, out);
        } else {
            _name += c;
            _held += c;
            if (_name.size() > kLongestCoordinateName) {
                // Not a coordinate's name: passed on as it comes.
                _flushHeld(out);
                // Cut to one byte over the limit, the name stays recognisably too long without
                // growing. "timestamp" is released at its eighth byte, and each later byte of the
                // name is passed on at once.
                _name.resize(kLongestCoordinateName + 1);
            }
        }
        return true;
    case State::AfterName:
        if (isBlank(c)) {
            _held += c;
        } else if (c == '=') {
            _held += c;
            _state = State::AfterEquals;
        } else {
            // In `lat lon="1"`, the "lat " is released here and the 'l' starts a new name.
            _flushHeld(out);
            _state = State::BetweenAttributes;
            return _step(c, out);
        }
        return true;
    case State::AfterEquals:
        if (isBlank(c)) {
            _held += c;
        } else if (isQuote(c)) {
            _quote = c;
            // The limit depends on the name, so it is fixed now and kept for the closing quote,
            // which may come in a later block.
            _limit = (_name.size() <= kLongestCoordinateName) ? _limitFor(_name) : 0.0;
            if (_limit > 0.0) {
                _held += c;
                _value.clear();
                _blanking = false;
                _state = State::Value;
            } else {
                _flushHeld(out);
                out += c;
                _state = State::OtherValue;
            }
        } else {
            _flushHeld(out);
            _state = State::BetweenAttributes;
            return _step(c, out);
        }
        return true;
    case State::Value:
        if (c == _quote) {
            // Name, opening quote and the first part of the value are already spaces, so the
            // closing quote must go too; left alone, it would open a stray quoted text.
            if (_blanking) {
                out += ' ';
            } else if (isPlainCoordinate(_value, _limit)) {
                _held += c;
                _flushHeld(out);
            } else {
                // The closing quote joins the held bytes so that the whole attribute disappears:
                // `lat="95"` becomes eight spaces.
                _held += c;
                _blankHeld(out);
            }
            _state = State::BetweenAttributes;
        } else if (_blanking) {
            out += (c == '\n') ? '\n' : ' ';
        } else {
            _value += c;
            _held += c;
            // Decides at the 33rd byte without waiting for the quote, which keeps `_held` and
            // `_value` small even if the quote never comes.
            if (_value.size() > kLongestCoordinateText) {
                _blankHeld(out);
                _blanking = true;
            }
        }
        return true;
    case State::OtherValue:
        out += c;
        if (c == _quote) {
            _state = State::BetweenAttributes;
        }
        return true;
    }
    return true;
}
