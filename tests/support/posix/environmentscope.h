#pragma once

#include <stdlib.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Environment variables set for a scope: the values the named variables
// had are put back when it ends, unset ones unset again, so that one test's
// locale never leaks into the next.
class TEnvironmentScope {
public:
    explicit TEnvironmentScope(std::initializer_list<const char*> Names) {
        for (const char* name : Names) {
            const char* value = ::getenv(name);
            Saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~TEnvironmentScope() {
        for (const auto& [name, value] : Saved)
            Set(name.c_str(), value ? value->c_str() : nullptr);
    }
    TEnvironmentScope(const TEnvironmentScope&) = delete;
    TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

    // Sets Name to Value, or unsets it when Value is null.
    static void Set(const char* Name, const char* Value) {
        if (Value == nullptr)
            ::unsetenv(Name);
        else
            ::setenv(Name, Value, 1);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};
