// Importing a source text in the test's own process, and the round trip of
// a design through the program's parser and prettifier.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "frontend/frontend_fixture.h"
#include "import/import.h"

struct Import : FrontEnd {
    // The design of the source's first function; a failure of the test when
    // there is none or it was refused.
    std::string design_of(const std::string& source, SourceLanguage language, bool comments = false) {
        ImportSettings chosen;
        chosen.language = language;
        chosen.comments = comments;
        ImportResult result;
        EXPECT_EQ(import_source(source, chosen, result), 1) << result.failure;
        EXPECT_FALSE(result.functions.empty());
        if (result.functions.empty()) return {};
        EXPECT_EQ(result.functions[0].refusal, "");
        return result.functions[0].design;
    }

    // The design parses without error and prettifies to itself.
    void expect_round_trip(const std::string& design) {
        use_text(design);
        EXPECT_NE(parse_design(tree.root, input), 0) << printed() << design;
        free_boxes(tree.root);
        use_text(design);
        prettify_text(input);
        EXPECT_EQ(app.run_failed, 0) << printed();
        EXPECT_EQ(text_now(), design);
    }
};
