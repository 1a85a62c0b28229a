#pragma once

#include <string>
#include <vector>

struct CommunityPrompt {
    std::string id;
    std::string title;
    std::string desc;
    std::string content;
};

// The prompts every user can take over into their own library.
const std::vector<CommunityPrompt> &communityPrompts();
const CommunityPrompt *findCommunityPrompt(const std::string &id);
