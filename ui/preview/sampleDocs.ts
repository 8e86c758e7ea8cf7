// The documents of the sample projects, by project name and document kind.

const DOCS: Record<string, Partial<Record<string, string>>> = {
  'web-console': {
    readme: `# Web console

The browser front end of the sample platform: dashboards, billing screens and account settings.

| Script | What it does |
| --- | --- |
| \`npm start\` | Serves the app with live reload |
| \`npm run build\` | Builds the production bundle |
| \`npm run storybook\` | Opens the component library on port 6006 |

Once started, the app answers at [http://localhost:4200](http://localhost:4200).
`,
  },
  'billing-api': {
    readme: `# Billing API

Invoices, payments and customer balances behind one REST API.

Start it with \`npm run dev\`; the Swagger page lives at \`/api-docs\`.
`,
  },
  payments: {
    readme: `# Payments

A Spring Boot service that talks to the card processors.

Run \`./gradlew bootRun\` and open the Swagger UI at \`/swagger-ui/index.html\`.
`,
  },
  'admin-ui': {
    readme: `# Admin UI

Back-office screens for support staff, built around large sortable tables.
`,
    changelog: `# Changelog

## 2.3.0
- Tables keep their column widths between visits.

## 2.2.1
- Fixed paging past the last customer.
`,
  },
  gateway: {
    openapi: `openapi: 3.0.3
info:
  title: Gateway
  version: 1.0.0
paths:
  /health:
    get:
      summary: Reports whether the gateway is up
      responses:
        '200':
          description: The gateway is up
`,
  },
};

/** The text of a sample document; a missing one fails with "No {kind} for {name}". */
export function sampleDocument(name: string, kind: string): string {
  const text = DOCS[name]?.[kind];
  if (text === undefined) throw `No ${kind} for ${name}`;
  return text;
}
