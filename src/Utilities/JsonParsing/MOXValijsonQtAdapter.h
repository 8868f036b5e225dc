/*
 * Wraps Qt's JSON values in the adapter classes that valijson's templates work with, so that
 * schemas and documents are read without converting the tree first. QtAdapter is the entry point:
 * BasicAdapter asks its QtValue for types and contents, and arrays and objects come back as
 * QtArray and QtObject, whose iterators wrap each child in a QtAdapter again. QtFrozenValue holds
 * a value on its own for later comparison. The types refer to each other, so the order of
 * declarations and the inline definitions near the end matter.
 */
#pragma once

// Lets valijson read Qt's JSON values. Qt keeps every number as a double, so integers are
// recognised by value: a finite whole number within the 64-bit range counts as an integer,
// as it would had it been written without a fraction (the checker of python-jsonschema agrees).

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <valijson/exceptions.hpp>
#include <valijson/internal/adapter.hpp>
#include <valijson/internal/basic_adapter.hpp>
#include <valijson/internal/frozen_value.hpp>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

namespace MOXValijson {

// Declared ahead because the containers name their iterators, the iterators yield adapters, and
// the adapter is built from the containers.
class QtAdapter;
class QtArrayIterator;
class QtObjectIterator;

using QtObjectMember = std::pair<std::string, QtAdapter>;

// 3.0 counts as an integer, 3.5 does not. The lower bound is included and the upper one excluded:
// -2^63 fits into int64_t, 2^63 does not. The upper bound cannot be written as the largest
// int64_t, since that has no exact double and rounds up to 2^63. The finite check is needed
// because infinity equals its own floor.
inline bool qtValueIsInteger(const QJsonValue &value)
{
    if (!value.isDouble()) {
        return false;
    }
    const double d = value.toDouble();
    return std::isfinite(d) && std::floor(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0;
}

// Holds the Qt array by value; Qt's implicit sharing makes that copy cheap until one side is
// changed, and nothing here changes it.
class QtArray
{
public:
    using const_iterator = QtArrayIterator;
    using iterator = QtArrayIterator;

    QtArray() = default;
    explicit QtArray(const QJsonArray &array) : _array(array) {}

    // Only declared here, since QtArrayIterator is still incomplete; the bodies follow after the
    // iterator classes.
    QtArrayIterator begin() const;
    QtArrayIterator end() const;
    size_t size() const { return static_cast<size_t>(_array.size()); }

private:
    QJsonArray _array;
};

class QtObject
{
public:
    using const_iterator = QtObjectIterator;
    using iterator = QtObjectIterator;

    QtObject() = default;
    explicit QtObject(const QJsonObject &object) : _object(object) {}

    QtObjectIterator begin() const;
    QtObjectIterator end() const;
    // Gives end() when there is no such member, so the result must be compared with end() before
    // it is dereferenced.
    QtObjectIterator find(const std::string &propertyName) const;
    size_t size() const { return static_cast<size_t>(_object.size()); }

private:
    QJsonObject _object;
};

// A copy of one value that does not depend on the adapter it came from. freeze() and clone() each
// return a new heap object, which the caller has to delete.
class QtFrozenValue : public valijson::adapters::FrozenValue
{
public:
    explicit QtFrozenValue(const QJsonValue &value) : _value(value) {}
    FrozenValue *clone() const override { return new QtFrozenValue(_value); }
    bool equalTo(const valijson::adapters::Adapter &other, bool strict) const override;

private:
    QJsonValue _value;
};

// The value wrapper that valijson's BasicAdapter expects.
class QtValue
{
public:
    QtValue() = default;
    explicit QtValue(const QJsonValue &value) : _value(value) {}

    valijson::adapters::FrozenValue *freeze() const { return new QtFrozenValue(_value); }

    // An empty optional means "not an array", while an empty array gives a filled optional of size
    // 0.
    opt::optional<QtArray> getArrayOptional() const
    {
        if (_value.isArray()) {
            return opt::make_optional(QtArray(_value.toArray()));
        }
        return opt::optional<QtArray>();
    }

    // Like the other getters with a result parameter, it returns false and leaves result untouched
    // when the value has another type.
    bool getArraySize(size_t &result) const
    {
        if (!_value.isArray()) {
            return false;
        }
        result = static_cast<size_t>(_value.toArray().size());
        return true;
    }

    bool getBool(bool &result) const
    {
        if (!_value.isBool()) {
            return false;
        }
        result = _value.toBool();
        return true;
    }

    // Accepts whole numbers too: 3.0 is read here as well as by getInteger, although isDouble() is
    // false for it.
    bool getDouble(double &result) const
    {
        if (!_value.isDouble()) {
            return false;
        }
        result = _value.toDouble();
        return true;
    }

    // The range check comes before the cast, because converting a double outside the int64_t range
    // is undefined behaviour.
    bool getInteger(int64_t &result) const
    {
        if (!qtValueIsInteger(_value)) {
            return false;
        }
        result = static_cast<int64_t>(_value.toDouble());
        return true;
    }

    opt::optional<QtObject> getObjectOptional() const
    {
        if (_value.isObject()) {
            return opt::make_optional(QtObject(_value.toObject()));
        }
        return opt::optional<QtObject>();
    }

    bool getObjectSize(size_t &result) const
    {
        if (!_value.isObject()) {
            return false;
        }
        result = static_cast<size_t>(_value.toObject().size());
        return true;
    }

    bool getString(std::string &result) const
    {
        if (!_value.isString()) {
            return false;
        }
        result = _value.toString().toStdString();
        return true;
    }

    // Tells valijson that the values carry real JSON types, so that the string "5" is not to be
    // taken for the number 5.
    static bool hasStrictTypes() { return true; }

    bool isArray() const { return _value.isArray(); }
    bool isBool() const { return _value.isBool(); }
    // isInteger() and isDouble() exclude each other, and isNumber() is true for both: 3.0 is an
    // integer and a number, 3.5 a double and a number.
    bool isDouble() const { return _value.isDouble() && !qtValueIsInteger(_value); }
    bool isInteger() const { return qtValueIsInteger(_value); }
    bool isNull() const { return _value.isNull(); }
    bool isNumber() const { return _value.isDouble(); }
    bool isObject() const { return _value.isObject(); }
    bool isString() const { return _value.isString(); }

private:
    QJsonValue _value;
};

// The base class supplies the adapter interface; the template arguments tell it which classes
// stand for an array, an object member, an object and a plain value. A default-constructed adapter
// holds a JSON null.
class QtAdapter : public valijson::adapters::BasicAdapter<QtAdapter, QtArray, QtObjectMember, QtObject, QtValue>
{
public:
    QtAdapter() = default;
    explicit QtAdapter(const QJsonValue &value) : BasicAdapter(QtValue(value)) {}
};

// Walks an array by index and builds a new adapter for each element it is asked for.
class QtArrayIterator
{
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = QtAdapter;
    using difference_type = std::ptrdiff_t;
    using pointer = QtAdapter *;
    using reference = QtAdapter &;

    QtArrayIterator(const QJsonArray &array, qsizetype index) : _array(array), _index(index) {}

    QtAdapter operator*() const { return QtAdapter(_array.at(_index)); }
    // operator* returns a temporary, so there is no stored element to point at. The proxy holds
    // the adapter for as long as the member access lasts.
    valijson::adapters::DerefProxy<QtAdapter> operator->() const
    {
        return valijson::adapters::DerefProxy<QtAdapter>(**this);
    }
    // Compares positions only, so both iterators must come from the same array.
    bool operator==(const QtArrayIterator &other) const { return _index == other._index; }
    bool operator!=(const QtArrayIterator &other) const { return _index != other._index; }
    const QtArrayIterator &operator++() { ++_index; return *this; }
    QtArrayIterator operator++(int) { QtArrayIterator previous(*this); ++_index; return previous; }
    const QtArrayIterator &operator--() { --_index; return *this; }
    // Moves by n elements, backwards when n is negative, without checking the bounds; the caller
    // must stay between begin and end.
    void advance(std::ptrdiff_t n) { _index += n; }

private:
    QJsonArray _array;
    qsizetype _index;
};

class QtObjectIterator
{
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = QtObjectMember;
    using difference_type = std::ptrdiff_t;
    using pointer = QtObjectMember *;
    using reference = QtObjectMember &;

    QtObjectIterator(const QJsonObject &object, QJsonObject::const_iterator position)
        : _object(object), _position(position) {}

    // Builds the name and value pair anew on each access. The name is converted to UTF-8, which is
    // also how find() reads the name it is given.
    QtObjectMember operator*() const { return QtObjectMember(_position.key().toStdString(), QtAdapter(_position.value())); }
    valijson::adapters::DerefProxy<QtObjectMember> operator->() const
    {
        return valijson::adapters::DerefProxy<QtObjectMember>(**this);
    }
    bool operator==(const QtObjectIterator &other) const { return _position == other._position; }
    bool operator!=(const QtObjectIterator &other) const { return _position != other._position; }
    const QtObjectIterator &operator++() { ++_position; return *this; }
    QtObjectIterator operator++(int) { QtObjectIterator previous(*this); ++_position; return previous; }
    const QtObjectIterator &operator--() { --_position; return *this; }

private:
    QJsonObject _object;   // keeps the data alive while iterating
    QJsonObject::const_iterator _position;
};

// From here on both iterator classes and QtAdapter are complete, so the functions that return or
// use them by value can be defined.
inline QtArrayIterator QtArray::begin() const { return QtArrayIterator(_array, 0); }
inline QtArrayIterator QtArray::end() const { return QtArrayIterator(_array, _array.size()); }

inline QtObjectIterator QtObject::begin() const { return QtObjectIterator(_object, _object.constBegin()); }
inline QtObjectIterator QtObject::end() const { return QtObjectIterator(_object, _object.constEnd()); }
inline QtObjectIterator QtObject::find(const std::string &propertyName) const
{
    return QtObjectIterator(_object, _object.constFind(QString::fromStdString(propertyName)));
}

// Wraps the stored value in an adapter again and leaves the comparison, including the meaning of
// strict, to valijson.
inline bool QtFrozenValue::equalTo(const valijson::adapters::Adapter &other, bool strict) const
{
    return QtAdapter(_value).equalTo(other, strict);
}

} // namespace MOXValijson

namespace valijson {
namespace adapters {

// valijson looks up the document type belonging to an adapter through this trait. The
// specialisation has to be visible before SchemaParser is first used with QtAdapter, so it belongs
// in this header.
template <>
struct AdapterTraits<MOXValijson::QtAdapter>
{
    using DocumentType = QJsonValue;
    static std::string adapterName() { return "MOXValijsonQtAdapter"; }
};

} // namespace adapters
} // namespace valijson
