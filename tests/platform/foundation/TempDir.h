#pragma once

#include "platform/foundation/FileSystem.h"

#include <glib.h>

#include <string>

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        gchar* path = g_dir_make_tmp("pelmo-test-XXXXXX", nullptr);
        m_path = path ? path : "";
        g_free(path);
    }
    ~TempDir() {
        if (!m_path.empty())
            core::FileSystem::remove(m_path);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return core::FileSystem::join(m_path, name); }

private:
    std::string m_path;
};
