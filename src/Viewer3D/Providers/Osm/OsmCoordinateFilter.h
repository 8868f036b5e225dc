#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Checks the coordinate attributes of an OpenStreetMap XML document before the OSM library reads
// them. The library's own coordinate reader fails the whole document on a text it cannot read
// and, for some texts (an exponent after an empty fraction, "47.E013"), overflows a signed
// integer. The filter passes the document through block by block and blanks every coordinate
// attribute (`lat`, `lon`, the bounds' `minlat` … `max_lon`) whose value is not a plain decimal
// in range, name and value together, so the library sees the element without it: a node left
// without a location is skipped and counted by the reader.
//
// Refused outright, because the library would take a value the filter never sees:
// attribute defaults declared in a document type (`<!ATTLIST`), and documents in UTF-16 or
// another byte order than UTF-8's.
class OsmCoordinateFilter
{
public:
    // Appends the filtered form of `block` to `out`. Bytes of an attribute not yet decided are
    // held back until the next block or finish(). Returns false when the document is refused;
    // error() then says why.
    bool filter(std::string_view block, std::string &out);
    // Appends what is still held back.
    void finish(std::string &out);

    const std::string &error() const { return _error; }
    std::int64_t blankedCount() const { return _blanked; }

    // A plain decimal: optional minus, 1 to 3 digits, optionally a point and 1 to 20 digits,
    // nothing else; its value within `limit` either way.
    static bool isPlainCoordinate(std::string_view text, double limit);

private:
    enum class State {
        Text,          // character data
        TagStart,      // after '<'
        Markup,        // after "<!", deciding what follows
        Comment,       // inside <!-- -->
        CData,         // inside <![CDATA[ ]]>
        Declaration,   // inside <!DOCTYPE …> or another declaration
        Instruction,   // inside <? ?>
        EndTag,        // inside </…>
        ElementName,   // the start tag's name
        BetweenAttributes,
        AttributeName,
        AfterName,
        AfterEquals,
        Value,
        OtherValue,    // a quoted value that is not a coordinate's, or a stray quoted text
    };

    bool _step(char c, std::string &out);
    void _flushHeld(std::string &out);
    void _blankHeld(std::string &out);
    static double _limitFor(std::string_view name);

    State _state = State::Text;
    std::string _held;       // attribute bytes not yet passed on
    std::string _name;       // attribute name
    std::string _value;      // coordinate value text
    std::string _markup;     // first bytes after "<!"
    std::string _tail;       // last bytes, to find a comment's, a section's or an instruction's end
    char _quote = '"';
    double _limit = 0.0;     // 0: not a coordinate attribute
    bool _blanking = false;  // the value is already known to be unreadable
    bool _atStart = true;
    int _subsetDepth = 0;    // '[' depth inside a document type
    std::string _error;
    std::int64_t _blanked = 0;
};
