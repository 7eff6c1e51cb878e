#!/usr/bin/env bash
# Checks a GitHub Actions workflow (by default .github/workflows/ci.yml) against the workflow
# schema with the npm package @action-validator/cli, installed into build/action-validator on first
# use. Not part of the tests: it needs npm and its registry, and CI machines start without them.
# Usage: scripts/check-workflow.sh [WORKFLOW.yml]
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v npm >/dev/null; then
    echo "Installing: npm"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm >/dev/null
fi
tool=build/action-validator
if [ ! -x "$tool/node_modules/.bin/action-validator" ]; then
    npm install --prefix "$tool" --no-audit --no-fund @action-validator/cli@0.6.0 >/dev/null
fi
workflow="${1:-.github/workflows/ci.yml}"
"$tool/node_modules/.bin/action-validator" "$workflow"
echo "$workflow: valid"
