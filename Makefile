.PHONY: setup build build-web build-host run serve test typecheck lint test-unit test-e2e test-host test-program bench

setup:
	@scripts/setup

build-web:
	@npx vite build --logLevel warn

build-host:
	@cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release --log-level=WARNING
	@cmake --build build/host -j -- --no-print-directory

build: setup build-web build-host

run: build
	@node tools/run-program.mjs

# The page alone, served to a browser with the fake panel beside it.
serve: setup build-web
	@node tools/serve-page.mjs

typecheck:
	@npx tsc --noEmit -p tsconfig.json

lint:
	@npx eslint . --max-warnings 0
	@npx prettier --check --log-level warn .
	@git ls-files -co --exclude-standard '*.cpp' '*.h' '*.hpp' | xargs -r clang-format --dry-run --Werror

test-unit:
	@npx vitest run --config vitest.config.ts

test-e2e:
	@npx vitest run --config e2e/vitest.config.ts

test-host:
	@ctest --test-dir build/host --output-on-failure

test-program:
	@npx vitest run --config tests/program/vitest.config.ts

test: build
	@$(MAKE) --no-print-directory typecheck lint test-unit test-e2e test-host test-program

bench: build
	@for f in bench/*.bench.mjs; do node "$$f" || exit 1; done
	@build/host/yarelo_serve_bench
