/*
 * Carries everything an error reply needs (HTTP status, code, message, details and hint) inside an
 * exception, so one throw keeps the whole answer body; what() returns the message. parseError
 * builds the status-400 form with code PGRST100 and no hint.
 */
#pragma once

#include <stdexcept>
#include <string>

namespace korvana::service {

// An error answered as {code, message, details, hint} with an HTTP status.
struct ApiError : std::runtime_error {
    ApiError(int status, std::string code, std::string message, std::string details = {}, std::string hint = {})
        : std::runtime_error(message)
        , status(status)
        , code(std::move(code))
        , message(std::move(message))
        , details(std::move(details))
        , hint(std::move(hint))
    {
    }
    int status;
    std::string code;
    std::string message;
    std::string details;
    std::string hint;
};

inline ApiError parseError(const std::string &message, const std::string &details = {})
{
    return ApiError(400, "PGRST100", message, details);
}

} // namespace korvana::service
