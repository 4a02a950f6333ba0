// The bases of component objects and history iterators. Each turns the service's C calls, once their arguments have
// been checked, into virtual functions. They run in the service's tasks, several at a time.
#pragma once

#include <cstdarg>

#include "trace/qval/QvalTypeDecl.h"
#include "trace/support/Status.h"

class AbstractBaseQvalInstance : public qval_instance_base_t {
public:
    static const qval_instance_operations_t VTblRedir;
    static constexpr const char* Category = "vosk/Quarvel/Trace";

    AbstractBaseQvalInstance(const AbstractBaseQvalInstance&) = delete;
    AbstractBaseQvalInstance& operator=(const AbstractBaseQvalInstance&) = delete;
    virtual ~AbstractBaseQvalInstance() = default;

    virtual intptr_t do_InternalCmd(uint32_t command, va_list arguments);

    // Here these answer TRC_E_NOT_SUPPORTED, with empty outputs. No name is null.
    virtual Status do_Invoke(const char* method, int nIn, const qval_var_container_t* in, int nOut,
                             qval_var_container_t* out);
    virtual Status do_GetVal(const char* member, qval_var_container_t& out) const;
    virtual Status do_SetVal(const char* member, const qval_var_container_t& in);
    /// The service deletes the iterator.
    virtual Status createHdaIterator(const char* member, qval_hda_iter_base_t*& out);

protected:
    AbstractBaseQvalInstance(const char* instanceName, const QvalInterfaceType& type)
        : qval_instance_base_t{&VTblRedir, Category, instanceName, &type} {}
};

class AbstractBaseHdaIterator : public qval_hda_iter_base_t {
public:
    static const qval_hda_iter_operations_t VTblRedir;

    AbstractBaseHdaIterator(const AbstractBaseHdaIterator&) = delete;
    AbstractBaseHdaIterator& operator=(const AbstractBaseHdaIterator&) = delete;
    virtual ~AbstractBaseHdaIterator() = default;

    virtual intptr_t do_InternalCmd(uint32_t command, va_list arguments);
    /// `out` is null when only the time is wanted. Here it answers TRC_E_NOT_SUPPORTED.
    virtual Status do_ReadHdaValue(QVAL_READ_HDA_ACTION action, uint64_t& time, qval_var_container_t* out);

protected:
    AbstractBaseHdaIterator() : qval_hda_iter_base_t{&VTblRedir} {}
};
