// substring-demo: takes two substrings out of a fixed sentence and writes
// each of them on a line of its own to standard output.

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <string>

int main()
{
    constexpr std::size_t start = 7;  // the "p" of "airplane"
    constexpr std::size_t count = 5;  // "plane"

    // A failed write leaves errno behind for only as long as no other call
    // changes it, so the first failure's errno is taken right after each line.
    int write_errno = 0;
    const auto note_write_error = [&write_errno] {
        if (!std::cout && write_errno == 0) {
            write_errno = errno;
        }
    };

    const std::string sentence = "The airplane landed on time.";
    std::string tail;

    std::cout << sentence.substr(start, count) << std::endl;
    note_write_error();

    tail = sentence.substr(start);
    std::cout << tail << std::endl;
    note_write_error();

    // Output that was lost is a failure: say why, as every filter does.
    if (!std::cout) {
        std::cerr << "substring-demo: write error";
        if (write_errno != 0) {
            std::cerr << ": " << std::strerror(write_errno);
        }
        std::cerr << '\n';
        return 1;
    }
    return 0;
}
