// A front end. It finds component objects in the service registry and uses them through their C operation tables alone.
// Every call runs in the caller's task, so one that waits needs Controller::call. Statuses are unsigned, as written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/component_objects.h"

namespace sim {

/// A value with its IEC type, which follows from the C++ type that it is made of.
struct Value {
    Value() = default;
    Value(int16_t number) : type(IEC_INT), content(int64_t{number}) {}
    Value(uint16_t number) : type(IEC_UINT), content(int64_t{number}) {}
    Value(int32_t number) : type(IEC_DINT), content(int64_t{number}) {}
    Value(int64_t number) : type(IEC_LINT), content(number) {}
    Value(float number) : type(IEC_REAL), content(double{number}) {}
    Value(double number) : type(IEC_LREAL), content(number) {}
    Value(const char* text) : Value(std::string(text)) {}
    Value(std::string text) : type(IEC_STRING), content(std::move(text)) {}

    // Each throws for a value of another kind.
    int64_t integer() const { return std::get<int64_t>(content); }
    double real() const { return std::get<double>(content); }
    std::string text() const { return std::get<std::string>(content); }
    std::vector<int64_t> integers() const { return std::get<std::vector<int64_t>>(content); }
    std::vector<double> reals() const { return std::get<std::vector<double>>(content); }
    std::vector<std::string> texts() const { return std::get<std::vector<std::string>>(content); }

    bool operator==(const Value&) const = default;

    IEC_TYPE type = IEC_NONE;
    std::variant<std::monostate, int64_t, double, std::string, std::vector<int64_t>, std::vector<double>,
                 std::vector<std::string>>
        content;
};

struct Reply {
    uint32_t status;
    std::vector<Value> values;  ///< A property's one value, or a method's outputs.
};

struct Declaration {
    const qval_typedecl_base_t* raw;

    std::string name() const { return raw->name; }
    uintptr_t attribute(uint32_t key) const { return raw->operations->GetRawDeclAttr(raw, QVAL_TYPE_ATTR_KEYS{key}); }
    std::vector<Declaration> members() const;
    /// It must exist.
    Declaration member(const std::string& wanted) const;
};

/// A history iterator.
class History {
public:
    struct Sample {
        uint32_t status;
        uint64_t time;
        Value value;
    };

    explicit History(qval_hda_iter_base_t* iterator) : iterator_(iterator, iterator->operations->Delete) {}

    Sample read(int32_t action, uint64_t time = 0) const;
    qval_hda_iter_base_t* raw() const { return iterator_.get(); }

private:
    std::unique_ptr<qval_hda_iter_base_t, void (*)(qval_hda_iter_base_t*)> iterator_;
};

class ComponentObject {
public:
    /// Nothing when no object of this name is registered.
    static std::optional<ComponentObject> find(const std::string& name);

    Declaration type() const { return {raw->operations->GetType(raw)}; }

    Reply read(const std::string& property) const;
    /// Throws when the read fails.
    Value get(const std::string& property) const;
    uint32_t set(const std::string& property, const Value& value) const;
    Reply invoke(const std::string& method, const std::vector<Value>& inputs = {}, size_t outputs = 0) const;

    /// Null when the object has no history of this name; `status` tells why.
    std::unique_ptr<History> history(const char* member, uint32_t* status = nullptr) const;

    qval_instance_base_t* raw;
};

}  // namespace sim
