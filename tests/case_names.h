#pragma once
// Table cases named in test output by their name field, instead of their bytes dumped:
// PrintTo for failure messages, found once a test's namespace says
// `using case_names::PrintTo;`, and CaseName for the names of an instantiation's tests.

#include <ostream>
#include <string>

namespace case_names {

template <class Case>
requires requires(const Case &c, std::ostream &os) {
    os << c.name;
}
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

} // namespace case_names

struct CaseName {
    template <class Info> std::string operator()(const Info &info) const {
        if constexpr (requires { info.param->name; })
            return info.param->name;
        else
            return info.param.name;
    }
};
