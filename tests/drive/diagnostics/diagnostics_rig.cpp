// Requests diagnostics actions, and hands the documents to xmllint.
#include "tests/drive/diagnostics/diagnostics_rig.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace test {
namespace {

/// The parser tells on standard error what is wrong.
bool are_well_formed(const std::set<std::string>& documents) {
    // mkdtemp() writes the final name over the X characters, so the string has to be modifiable.
    std::string folder = std::filesystem::temp_directory_path() / "documents-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return false;

    std::vector<std::string> words = {"xmllint", "--noout"};
    for (const std::string& document : documents) {
        // The size is taken before the new word is added, so the files are called 2.xml, 3.xml and
        // so on, and no name occurs twice.
        words.push_back(folder + "/" + std::to_string(words.size()) + ".xml");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the parser starts.
        std::ofstream(words.back(), std::ios::binary) << document;
    }
    std::vector<char*> arguments;
    // The pointers lead into the strings, so they are collected only after the list has stopped
    // growing. The null pointer at the end is required by posix_spawnp().
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);

    pid_t child = 0;
    // This value remains if the parser cannot be started, so a missing xmllint counts as a failure
    // and does not pass unnoticed.
    int status = -1;
    if (posix_spawnp(&child, arguments[0], nullptr, nullptr, arguments.data(), environ) == 0)
        waitpid(child, &status, 0);
    // The parser reads the files while it runs, so the folder can go only after waitpid().
    std::filesystem::remove_all(folder);
    return status == 0;
}

}  // namespace

int Answer::number() const {
    // Status and error text have to agree: 0 without a text, -1 with one. An error text without a
    // Number attribute makes at(0) throw.
    EXPECT_EQ(status, error.empty() ? 0 : -1);
    return error.empty() ? 0 : std::stoi(values_of(error, "Number").at(0));
}

DiagnosticsRig::~DiagnosticsRig() {
    // The texts are kept in a set, so equal ones are parsed once, and a rig that received none
    // starts no parser.
    if (!documents_.empty()) {
        EXPECT_TRUE(are_well_formed(documents_)) << "xmllint is missing, or has refused a document";
    }
}

krx::VdgActionEntry DiagnosticsRig::entry() {
    // The entry is fetched at first use because the manager has to be loaded by then, and it is
    // kept for later requests. It therefore still works as a pointer after the manager's exit.
    if (entry_ == nullptr) entry_ = library().ncalloc(0x8FFF, 0xFFFF, 0xFFFF, 0xE000).as<krx::VdgActionEntry>();
    if (entry_ == nullptr) throw std::runtime_error("the manager hands out no diagnostics entry");
    return entry_;
}

uint32_t DiagnosticsRig::request(uint32_t action, uint32_t ident, krx::VdgMotionActionRec& record) {
    return entry()(ident, krx::VdgAction{action}, &record);
}

Answer DiagnosticsRig::ask(uint32_t action, uint32_t ident, const std::string& input) {
    // Without a terminator, so that the sanitizer sees a read beyond the length.
    const std::vector<char> bytes(input.begin(), input.end());
    return ask_with(action, ident, {bytes.data(), bytes.size()});
}

Answer DiagnosticsRig::ask_with(uint32_t action, uint32_t ident, krx::VdgXmlText input) {
    // Both texts start with a leftover, so an action that fails to overwrite them shows up:
    // "stale" would be returned, and the XML parser would refuse it.
    krx::VdgMotionActionRec record{.input = input, .output = {"stale", 5}, .error = {"stale", 5}};
    EXPECT_EQ(request(action, ident, record), 0U);
    // The action writes its result into the local record, so this function must not return before
    // the status has left Busy.
    plant.await([&] { return record.status != krx::VdgStatus::Busy; }, 5s);

    Answer answer{static_cast<int32_t>(record.status), take(record.output), take(record.error)};
    // For all axes there is a document for each.
    const bool several = ident == 0 && (action == 3 || action == 4);
    // Several documents in a row have no common root, which XML requires, so they are wrapped for
    // the parser alone. The answer keeps the text as it came.
    if (!answer.output.empty()) expect_well_formed(several ? "<All>" + answer.output + "</All>" : answer.output);
    if (!answer.error.empty()) expect_well_formed(answer.error);
    return answer;
}

std::string DiagnosticsRig::take(const krx::VdgXmlText& text) {
    // The string is read up to its terminator and then compared with the given length, so a
    // missing terminator or a zero byte inside is noticed. A null address must come with length 0.
    std::string terminated = text.address != nullptr ? text.address : "";
    EXPECT_EQ(terminated.size(), text.length);
    return terminated;
}

std::string DiagnosticsRig::document(uint32_t action, uint32_t ident) {
    const Answer answer = ask(action, ident);
    EXPECT_EQ(answer.number(), 0) << answer.error;
    return answer.output;
}

std::vector<uint32_t> DiagnosticsRig::idents() {
    std::vector<uint32_t> all;
    // Base 16 accepts the "0x" that the idents are written with.
    for (const std::string& text : values_of(document(2), "Ident")) all.push_back(std::stoul(text, nullptr, 16));
    return all;
}

std::vector<std::string> values_of(const std::string& document, const std::string& attribute) {
    // The blank in front keeps a search for "Number" from also finding "Text_Number".
    const std::string start = " " + attribute + "=\"";
    std::vector<std::string> values;
    for (size_t at = document.find(start); at != std::string::npos; at = document.find(start, at)) {
        at += start.size();
        // A quotation mark inside a value is written as &quot;, so the next plain one ends the
        // value. The search then goes on from the start of this value.
        values.push_back(document.substr(at, document.find('"', at) - at));
    }
    return values;
}

std::string hex(uint32_t value) {
    // Two characters for "0x", eight digits and the terminator make 11.
    std::array<char, 11> text{};
    std::snprintf(text.data(), text.size(), "0x%08X", value);
    return text.data();
}

std::string hex(const void* address) {
    return hex(reinterpret_cast<uintptr_t>(address));
}

}  // namespace test
