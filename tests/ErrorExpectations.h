#ifndef ZVNEIGHBORHOOD_TESTS_ERROREXPECTATIONS_H
#define ZVNEIGHBORHOOD_TESTS_ERROREXPECTATIONS_H

#include <gtest/gtest.h>

#include "zvneighborhood/koHost.h"

// Runs statement and expects it to leave through the library's error channel
// with identifier Id.
#define EXPECT_RAISES(statement, Id)                                                 \
  EXPECT_THROW(                                                                      \
      {                                                                              \
        try {                                                                        \
          statement;                                                                 \
        } catch (const ko::MsgIdException& error) {                                  \
          EXPECT_STREQ(error.identifier(), Id::identifier());                        \
          throw;                                                                     \
        }                                                                            \
      },                                                                             \
      ko::MsgIdExceptionFor<Id>)

#endif
