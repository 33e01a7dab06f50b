.PHONY: setup build build-web run test typecheck lint test-unit test-e2e bench

setup:
	@scripts/setup

build-web:
	@npx vite build --logLevel warn

build: setup build-web

run: build
	@node tools/serve-page.mjs

typecheck:
	@npx tsc --noEmit -p tsconfig.json

lint:
	@npx eslint . --max-warnings 0
	@npx prettier --check --log-level warn .

test-unit:
	@npx vitest run --config vitest.config.ts

test-e2e:
	@npx vitest run --config e2e/vitest.config.ts

test: build
	@$(MAKE) --no-print-directory typecheck lint test-unit test-e2e

bench: build
	@node bench/run.mjs
