#pragma once
// Processes of a test: started with an environment of their own, their output in a file, waited
// for with a limit (then killed); files written whole for them to wait on.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

inline std::string lerArquivo(const std::filesystem::path& p)
{
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

/// Written whole under another name, then renamed: a reader never sees half of it.
inline void gravarArquivo(const std::filesystem::path& p, const std::string& texto)
{
    const std::filesystem::path tmp = p.string() + ".tmp";
    std::ofstream(tmp) << texto;
    std::filesystem::rename(tmp, p);
}

inline bool esperarArquivo(const std::filesystem::path& p, std::chrono::milliseconds limite)
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!std::filesystem::exists(p)) {
        if (std::chrono::steady_clock::now() > fim)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// A running process; killed when it goes unwaited.
class Processo {
public:
    /// Starts `args` (the program first, looked up in PATH) with this process's environment plus
    /// `env`; standard output and error go to `saida`.
    Processo(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
             std::filesystem::path saida)
        : m_saida(std::move(saida))
    {
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (!env.count(v.substr(0, v.find('='))))
                vars.push_back(v);
        }
        for (const auto& [nome, valor] : env)
            vars.push_back(nome + "=" + valor);
        std::vector<std::string> copia = args;
        std::vector<char*> argv;
        for (auto& a : copia)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_addopen(&acoes, 1, m_saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&acoes, 1, 2);
        const int rc = posix_spawnp(&m_pid, copia[0].c_str(), &acoes, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&acoes);
        if (rc != 0)
            throw std::runtime_error("posix_spawn " + copia[0] + ": " + std::to_string(rc));
    }
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;
    ~Processo()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t pid() const { return m_pid; }
    std::string saida() const { return lerArquivo(m_saida); }

    /// The exit status, waited for at most `limite` (then killed: -1; ended by a signal: -1).
    int esperar(std::chrono::milliseconds limite)
    {
        const auto fim = std::chrono::steady_clock::now() + limite;
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > fim) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                m_pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    std::filesystem::path m_saida;
};

} // namespace testsupport
