/*
 * Implements the non-virtual helpers of ICommandContext on top of its virtual Command, Evaluate,
 * ResolvePath, ClearResults and SetResultInt.
 */
#include "scriptdata/ObjectCommands.h"

namespace zel {

std::string_view ICommandContext::Field(size_t i) const {
    const std::vector<std::string>* f = Command().Fields;
    return f && i < f->size() ? std::string_view((*f)[i]) : std::string_view();
}

// An index past the last field gives 0 without evaluating anything.
int32_t ICommandContext::IntArg(size_t i) { return i < FieldCount() ? Evaluate(Field(i)).IntValue : 0; }

std::string ICommandContext::StrArg(size_t i) { return i < FieldCount() ? Evaluate(Field(i)).Text : std::string(); }

std::string ICommandContext::FoundFile(const std::string& given) {
    const std::string found = given.empty() ? std::string() : ResolvePath(given, true);
    // An empty name is never looked up, and a name that is not found comes back as given.
    return found.empty() ? given : found;
}

void ICommandContext::AnswerInts(std::initializer_list<int32_t> values) {
    ClearResults();
    int32_t i = 0;
    // Indexes count up from 0, so {3, 4} sets ResultInt[0] to 3 and ResultInt[1] to 4.
    for (int32_t v : values) SetResultInt(v, i++);
}

}  // namespace zel
