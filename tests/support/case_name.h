// Names each case of a parameterised test by its `name` field.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace qo::test {

struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& caseInfo) const {
    return std::string(caseInfo.param.name);
  }
};

}  // namespace qo::test
