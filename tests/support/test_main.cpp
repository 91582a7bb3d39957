#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "test_support.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer init;
    if (!init.IsOk())
    {
        fprintf(stderr, "cannot initialise the toolkit\n");
        return 1;
    }
    pictorn_test::RegisterHandlers();
    return RUN_ALL_TESTS();
}
