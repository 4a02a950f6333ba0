// Acts as the controller's diagnostics manager. Every text that it receives is checked by a standard XML parser.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "drive/include/diagnostics.h"
#include "tests/drive/support/drive_rig.h"

namespace test {

inline constexpr uint32_t kRelease = 0x8000'0000;

struct Answer {
    int32_t status = 0;
    std::string output;
    std::string error;

    /// The number in the error document; 0 for an action that is done.
    int number() const;
};

class DiagnosticsRig : public DriveRig {
public:
    /// Runs the parser, once for all texts.
    ~DiagnosticsRig();

    krx::VdgActionEntry entry();
    uint32_t request(uint32_t action, uint32_t ident, krx::VdgMotionActionRec& record);

    /// Requests an action and waits for its end.
    Answer ask(uint32_t action, uint32_t ident = 0, const std::string& input = "");
    Answer ask_with(uint32_t action, uint32_t ident, krx::VdgXmlText input);

    /// The output of an action that must succeed.
    std::string document(uint32_t action, uint32_t ident = 0);

    /// Builds the object list and gives its idents.
    std::vector<uint32_t> idents();

    void expect_well_formed(const std::string& text) { documents_.insert(text); }

private:
    std::string take(const krx::VdgXmlText& text);

    krx::VdgActionEntry entry_ = nullptr;
    std::set<std::string> documents_;
};

class DiagnosticsTest : public testing::Test, public DiagnosticsRig {};

/// Those of every attribute of this name, as they are written.
std::vector<std::string> values_of(const std::string& document, const std::string& attribute);

/// "0x0012ABCD"
std::string hex(uint32_t value);
std::string hex(const void* address);

}  // namespace test
