// The library's static objects. They are all defined here, so that they are made from top to bottom and destroyed from
// bottom to top. The two component objects are made later, on first use, and so go before any of these.
#include <array>
#include <cstdio>
#include <exception>

#include "platform/error_log.h"
#include "trace/engine/QvTraceDynDpApi.h"
#include "trace/engine/TraceSrvcs.h"
#include "trace/qval/Interface.h"
#include "trace/qval/QvalTrace2.h"
#include "trace/qval/TraceHdaRecs.h"
#include "trace/support/HashedString.h"

namespace {

/// Names the library, and what was thrown when the run-time still knows it; an exception that leaves a static
/// constructor through the loader arrives here with it on some processors and without it on others.
[[noreturn]] void ReportFatalError() {
    try {
        if (std::current_exception()) throw;
    } catch (const std::exception& exception) {
        std::array<char, 200> text{};
        std::snprintf(text.data(), text.size(), "QvTrace: %s", exception.what());
        ER_fatal_error(text.data());
    } catch (...) {
    }
    ER_fatal_error("QvTrace");
}

/// What all the others rely on. The library has its own C++ run-time, so the handler is not that of any other module.
struct Runtime {
    Runtime() { std::set_terminate(ReportFatalError); }
    ~Runtime() { DestroyHashedStrings(); }
} runtime;

}  // namespace

CManager Resources;
DynDpLibraryTable RtvLibraryTable;
const QvalInterfaceType QvalTypeOfTraceHdaRecs("TraceHdaRecs", QvHdaRecs::QvalImpl::DeclareMembers);
QvalWrappers QvalWrapperList;
const QvalInterfaceType QvalTypeOfQvTrace("QvTrace2", QvTrace2::QvalImpl::DeclareMembers);
const QvTrace2::QvalImpl::DispatchingHelper QvTrace2::QvalImpl::Dispatcher;
