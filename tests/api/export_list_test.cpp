// The export list of brevane.h (BREVANE_FUNCTIONS, BREVANE_SELF_CHECKS) names
// every export the header declares, each once and in the order of the
// declarations. (That each entry matches its declaration is checked when the
// library is compiled: src/api/export_list.cpp.)
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "brevane.h"

namespace {

std::vector<std::string> ListedNames() {
    std::vector<std::string> names;
#define BREVANE_LIST_FUNCTION(type, name, parameters) names.push_back(#name);
#define BREVANE_LIST_SELF_CHECK(name) names.push_back(#name);
    BREVANE_FUNCTIONS(BREVANE_LIST_FUNCTION)
    BREVANE_SELF_CHECKS(BREVANE_LIST_SELF_CHECK)
#undef BREVANE_LIST_FUNCTION
#undef BREVANE_LIST_SELF_CHECK
    return names;
}

// The names after "BREVANE_CALL" in the declarations, as scripts/check-dll
// reads them.
std::vector<std::string> DeclaredNames() {
    std::ifstream header(std::string(BREVANE_SOURCE_DIR) + "/include/brevane.h");
    std::stringstream text;
    text << header.rdbuf();
    const std::string s = text.str();
    std::vector<std::string> names;
    const std::regex declaration("BREVANE_CALL (Brevane_[A-Za-z0-9]+)\\(");
    for (std::sregex_iterator it(s.begin(), s.end(), declaration), end; it != end; ++it)
        names.push_back((*it)[1].str());
    return names;
}

TEST(ExportList, NamesEveryDeclaredExportInOrder) {
    const std::vector<std::string> declared = DeclaredNames();
    ASSERT_FALSE(declared.empty()) << "no declaration found in brevane.h";
    EXPECT_EQ(ListedNames(), declared);
}

}  // namespace
